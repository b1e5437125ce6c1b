// Every kernel of the horizontal resize pass this processor can run against the portable one,
// and the portable one against the plain per-tap sums, over the plans of real scales.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "convert/to24bit.h"
#include "core/dib.h"
#include "geometry/geometry.h"
#include "geometry/resize_plan.h"
#include "geometry/resize_rows.h"
#include "geometry_reference.h"
#include "kernel_names.h"

using namespace tessel;

namespace {

// A line of random bytes as long as the plan says the pair loads need, and the plan itself:
// the one the horizontal pass makes.
struct Line {
    ResizePass plan;
    std::vector<std::uint8_t> in;
};

Line lineFor(std::uint32_t n, std::uint32_t m, std::mt19937 &random) {
    Line l;
    EXPECT_TRUE(planResizePass(n, m, true, &l.plan));
    EXPECT_TRUE(l.plan.fast && l.plan.pairs > 0) << n << " -> " << m;
    l.in.resize(l.plan.lineBytes);
    for (std::uint8_t &b : l.in) b = std::uint8_t(random());
    return l;
}

std::vector<std::uint32_t> run(ResizePairKernel kernel, const Line &l, std::uint32_t from, std::uint32_t part) {
    const ResizePass &p = l.plan;
    std::vector<std::uint32_t> sums(3 * std::size_t(part) + 1, 0xA5A5A5A5);
    kernel(l.in.data(), p.taps.get() + from, p.pairWeights.get() + std::size_t(from) * p.pairs * 4, p.pairs, part,
           sums.data());
    sums.pop_back(); // scratch
    return sums;
}

const std::vector<std::pair<std::uint32_t, std::uint32_t>> Scales = {
    {4000, 1000}, {4000, 1234}, {1000, 4000}, {97, 613}, {613, 97}, {3000, 987}, {50, 3}, {2, 2000}, {4097, 4096}};

class ResizeKernels : public testing::TestWithParam<ResizePairKernelInfo> {};

TEST_P(ResizeKernels, MatchThePortableKernel) {
    const ResizePairKernelInfo &kernel = GetParam();
    if (!kernel.supported()) GTEST_SKIP() << kernel.name << " is not supported by this processor";
    std::mt19937 random(2);
    for (auto [n, m] : Scales) {
        Line l = lineFor(n, m, random);
        for (std::uint32_t part : {m, std::min<std::uint32_t>(m, 1), std::min<std::uint32_t>(m, 2), m / 2 + 1}) {
            std::uint32_t from = m - part;
            ASSERT_EQ(run(kernel.run, l, from, part), run(resizePairsPortable, l, from, part))
                << kernel.name << ": " << n << " -> " << m << ", " << part << " outputs";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, ResizeKernels, testing::ValuesIn(ResizePairKernels),
                         [](const testing::TestParamInfo<ResizePairKernelInfo> &info) {
                             return std::string(info.param.name);
                         });

TEST(ResizeKernels, PortableKernelGivesThePerTapSums) {
    std::mt19937 random(3);
    for (auto [n, m] : Scales) {
        Line l = lineFor(n, m, random);
        std::vector<std::uint32_t> sums = run(resizePairsPortable, l, 0, m), expect(3 * std::size_t(m));
        for (std::uint32_t k = 0; k < m; ++k)
            weighPixel(l.in.data(), l.plan.taps[k], l.plan.sc.s, expect.data() + 3 * k);
        ASSERT_EQ(sums, expect) << n << " -> " << m;
    }
}

// The plain walk, which serves denominators too large for 32-bit sums, reads the same plan: its
// bytes are the per-tap sums divided exactly, rounded half up.
TEST(ResizePlainWalk, GivesThePerTapSumsRounded) {
    std::mt19937 random(4);
    for (auto [n, m] : Scales) {
        Line l = lineFor(n, m, random);
        std::vector<std::uint8_t> walked(3 * std::size_t(m)), expect(3 * std::size_t(m));
        resampleLine(l.in.data(), 3, walked.data(), 3, m, l.plan);
        for (std::uint32_t k = 0; k < m; ++k) {
            std::uint32_t sums[3];
            weighPixel(l.in.data(), l.plan.taps[k], l.plan.sc.s, sums);
            for (int c = 0; c < 3; ++c) expect[3 * k + c] = std::uint8_t((sums[c] + l.plan.sc.h) / l.plan.sc.d);
        }
        ASSERT_EQ(walked, expect) << n << " -> " << m;
    }
}

// The vertical pass's plain walk goes row by row over the rows its taps name; its bytes are
// those of the line walk down each column of the same image.
TEST(ResizePlainWalk, RowsGiveWhatTheColumnWalkGives) {
    std::mt19937 random(5);
    const std::size_t len = 3 * 5;
    for (auto [n, m] : Scales) {
        ResizePass plan;
        ASSERT_TRUE(planResizePass(n, m, false, &plan));
        std::vector<std::uint8_t> image(len * n), byRows(len * m), byColumns(len * m);
        for (std::uint8_t &b : image) b = std::uint8_t(random());
        std::vector<const std::uint8_t *> rows;
        for (std::uint32_t k = 0; k < m; ++k) {
            const Taps &t = plan.taps[k];
            rows.clear();
            for (std::uint32_t j = 0; j < t.count; ++j) rows.push_back(image.data() + len * (t.first + j));
            resampleRows(rows.data(), t, byRows.data() + len * k, len, plan);
        }
        for (std::size_t x = 0; x < len; x += 3)
            resampleLine(image.data() + x, len, byColumns.data() + x, len, m, plan);
        ASSERT_EQ(byRows, byColumns) << n << " -> " << m;
    }
}

// A line of 2^24 + 1 samples halved: the denominator is too large for 32-bit sums, so the plan
// is for the plain walk, whose outputs are the exact areas: output k covers [k * d, (k + 1) * d)
// of a line of 2 * d units, input i covers [2 * i, 2 * i + 2).
TEST(ResizePlainWalk, ServesDenominatorsTooLargeForThirtyTwoBitSums) {
    const std::uint32_t n = (1u << 24) + 1, m = 2;
    ResizePass plan;
    ASSERT_TRUE(planResizePass(n, m, true, &plan));
    EXPECT_FALSE(plan.fast);
    EXPECT_EQ(plan.pairs, 0u);
    std::vector<std::uint8_t> in(3 * std::size_t(n));
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = std::uint8_t(i * 7 / 3);
    std::uint8_t out[6];
    resampleLine(in.data(), 3, out, 3, m, plan);
    for (std::uint64_t k = 0; k < m; ++k)
        for (std::uint64_t c = 0; c < 3; ++c) {
            const std::uint64_t from = k * n, to = from + n;
            std::uint64_t acc = 0;
            for (std::uint64_t i = from / 2; 2 * i < to; ++i)
                acc += in[3 * i + c] * (std::min<std::uint64_t>(to, 2 * i + 2) - std::max<std::uint64_t>(from, 2 * i));
            EXPECT_EQ(out[3 * k + c], (acc + n / 2) / n) << k << ", " << c;
        }
}

// The mean kernels of whole-number reductions against the plain walk over the same plan, for
// factors with and without SIMD, short lines (only the portable loop), every count of last
// outputs left after the rounds of eight, and lines of extremes, so that the largest sums and every rounding occur. The
// line is exactly 3km bytes in a vector of its own, so a read past its end is an address-sanitizer error.
class MeanKernels : public testing::TestWithParam<ResizeMeanKernelInfo> {};

TEST_P(MeanKernels, MatchThePlainWalk) {
    const ResizeMeanKernelInfo &kernel = GetParam();
    if (!kernel.supported()) GTEST_SKIP() << kernel.name << " is not supported by this processor";
    std::mt19937 random(6);
    for (std::uint32_t k : {2u, 3u, 4u, 5u, 8u, 16u, 256u})
        for (std::uint32_t m : {1u, 2u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 31u, 1000u, 1001u}) {
            ResizePass plan;
            ASSERT_TRUE(planResizePass(k * m, m, true, &plan));
            ASSERT_EQ(plan.factor, k) << k * m << " -> " << m;
            for (int fill = 0; fill < 3; ++fill) {
                std::vector<std::uint8_t> in(3 * std::size_t(k) * m), got(3 * std::size_t(m) + 1, 0x5A),
                    want(3 * std::size_t(m) + 1, 0x5A);
                for (std::uint8_t &b : in)
                    b = fill == 0 ? 255 : fill == 1 ? std::uint8_t(random() % 2 * 255) : std::uint8_t(random());
                kernel.run(in.data(), k, m, plan.div, got.data());
                resampleLine(in.data(), 3, want.data(), 3, m, plan);
                ASSERT_EQ(got, want) << kernel.name << ": factor " << k << ", " << m << " outputs, fill " << fill;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Resize, MeanKernels, testing::ValuesIn(ResizeMeanKernels),
                         [](const testing::TestParamInfo<ResizeMeanKernelInfo> &info) {
                             return std::string(info.param.name);
                         });

// The block kernels against the two plain walks one after the other (each row across, rounded
// to bytes, then down), for factors with and without SIMD on each axis and every count of last
// outputs. Each row is exactly 3 * kx * m bytes in a vector of its own, so a read past it is an
// address-sanitizer error, and lines of 255 give the largest sums.
class BlockMeanKernels : public testing::TestWithParam<ResizeBlockMeanKernelInfo> {};

TEST_P(BlockMeanKernels, MatchTheTwoPlainWalks) {
    const ResizeBlockMeanKernelInfo &kernel = GetParam();
    if (!kernel.supported()) GTEST_SKIP() << kernel.name << " is not supported by this processor";
    std::mt19937 random(8);
    for (std::uint32_t ky : {2u, 3u, 4u, 5u})
        for (std::uint32_t kx : {2u, 3u, 4u, 6u})
            for (std::uint32_t m : {1u, 9u, 10u, 13u, 17u, 18u, 1001u}) {
                ResizePass across, down;
                ASSERT_TRUE(planResizePass(kx * m, m, true, &across));
                ASSERT_TRUE(planResizePass(ky * 3, 3, false, &down));
                for (int fill = 0; fill < 3; ++fill) {
                    std::vector<std::vector<std::uint8_t>> rows(ky, std::vector<std::uint8_t>(3 * std::size_t(kx) * m));
                    std::vector<std::vector<std::uint8_t>> means(ky, std::vector<std::uint8_t>(3 * std::size_t(m)));
                    std::vector<const std::uint8_t *> in, meant;
                    for (std::uint32_t r = 0; r < ky; ++r) {
                        for (std::uint8_t &b : rows[r])
                            b = fill == 0 ? 255 : fill == 1 ? std::uint8_t(random() % 2 * 255) : std::uint8_t(random());
                        resampleLine(rows[r].data(), 3, means[r].data(), 3, m, across);
                        in.push_back(rows[r].data());
                        meant.push_back(means[r].data());
                    }
                    std::vector<std::uint8_t> got(3 * std::size_t(m)), want(3 * std::size_t(m));
                    kernel.run(in.data(), ky, kx, m, across.div, down.div, got.data());
                    resampleRows(meant.data(), down.taps[0], want.data(), want.size(), down);
                    ASSERT_EQ(got, want) << kernel.name << ": " << kx << " x " << ky << ", " << m << " outputs, fill "
                                         << fill;
                }
            }
}

INSTANTIATE_TEST_SUITE_P(Resize, BlockMeanKernels, testing::ValuesIn(ResizeBlockMeanKernels),
                         [](const testing::TestParamInfo<ResizeBlockMeanKernelInfo> &info) {
                             return std::string(info.param.name);
                         });

// Only whole-number reductions whose divider has its 16-bit form are planned as means.
TEST(ResizePlan, NamesTheFactorOfWholeNumberReductionsOnly) {
    const struct {
        std::uint32_t n, m, factor;
    } cases[] = {{4000, 1000, 4}, {3000, 750, 4},  {6, 3, 2},       {9, 3, 3},      {256 * 3, 3, 256},
                 {257 * 3, 3, 0}, {4001, 1000, 0}, {1000, 4000, 0}, {1000, 999, 0}, {5, 1, 5}};
    for (auto c : cases) {
        ResizePass plan;
        ASSERT_TRUE(planResizePass(c.n, c.m, true, &plan));
        EXPECT_EQ(plan.factor, c.factor) << c.n << " -> " << c.m;
    }
}

// The plain walk over a 24-bit image: every row across, then every column down, each pass from
// its own plan, rounding to bytes between them as the fast passes do.
std::vector<std::uint8_t> plainResize(const DibHandle *flat, std::int32_t newW, std::int32_t newH) {
    const std::int32_t w = dibHeader(flat).biWidth, h = dibHeader(flat).biHeight;
    const std::size_t stride = (3 * std::size_t(newW) + 3) / 4 * 4;
    ResizePass across, down;
    EXPECT_TRUE(planResizePass(std::uint32_t(w), std::uint32_t(newW), true, &across));
    EXPECT_TRUE(planResizePass(std::uint32_t(h), std::uint32_t(newH), false, &down));
    std::vector<std::uint8_t> wide(stride * std::size_t(h)), out(stride * std::size_t(newH), 0);
    for (std::int32_t y = 0; y < h; ++y)
        resampleLine(dibRow(flat, y), 3, wide.data() + stride * std::size_t(y), 3, std::uint32_t(newW), across);
    for (std::size_t x = 0; x < 3 * std::size_t(newW); x += 3)
        resampleLine(wide.data() + x, stride, out.data() + x, stride, std::uint32_t(newH), down);
    return out;
}

// Whole-number reductions of images of every depth (made 24-bit first) give the plain walk's
// bytes: factors with SIMD means and past them, per axis and together, odd widths.
TEST(ResizeWholeFactorKernels, EveryDepthGivesThePlainWalk) {
    const struct {
        std::int32_t w, h, newW, newH;
    } sizes[] = {{41 * 4, 9, 41, 3}, {30, 12, 10, 6}, {22, 5, 11, 5},
                 {97 * 2, 8, 97, 2}, {15, 16, 5, 2},  {24, 6, 3, 6}};
    for (std::uint16_t bits : {1, 4, 8, 16, 24, 32})
        for (auto z : sizes) {
            DibPtr dib = ::reference::randomDib(z.w, z.h, bits, unsigned(bits + z.w));
            ASSERT_TRUE(dib);
            DibPtr flat = copyDib(dib.get());
            ASSERT_TRUE(flat && convertTo24Bit(flat.get()));
            std::vector<std::uint8_t> want = plainResize(flat.get(), z.newW, z.newH);
            ASSERT_TRUE(resizeDib(dib.get(), z.newW, z.newH)) << bits;
            ASSERT_EQ(dib->imageBytes, want.size());
            EXPECT_TRUE(std::equal(want.begin(), want.end(), dib->bits))
                << bits << "-bit " << z.w << "x" << z.h << "->" << z.newW << "x" << z.newH;
        }
}

TEST(ResizeKernels, PortableKernelIsLastAndAlwaysAvailable) {
    const ResizePairKernelInfo &last = std::end(ResizePairKernels)[-1];
    EXPECT_STREQ(last.name, "portable");
    EXPECT_TRUE(last.supported());
    const ResizeMeanKernelInfo &lastMean = std::end(ResizeMeanKernels)[-1];
    EXPECT_STREQ(lastMean.name, "portable");
    EXPECT_TRUE(lastMean.supported());
    const ResizeBlockMeanKernelInfo &lastBlock = std::end(ResizeBlockMeanKernels)[-1];
    EXPECT_STREQ(lastBlock.name, "portable");
    EXPECT_TRUE(lastBlock.supported());
}

} // namespace

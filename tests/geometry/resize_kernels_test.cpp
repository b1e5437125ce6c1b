// Every kernel of the horizontal resize pass this processor can run against the portable one,
// and the portable one against the plain per-tap sums, over the plans of real scales.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "geometry/resize_plan.h"
#include "geometry/resize_rows.h"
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

TEST(ResizeKernels, PortableKernelIsLastAndAlwaysAvailable) {
    const ResizePairKernelInfo &last = std::end(ResizePairKernels)[-1];
    EXPECT_STREQ(last.name, "portable");
    EXPECT_TRUE(last.supported());
}

} // namespace

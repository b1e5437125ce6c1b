#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>

#include "alloc_walk.h"
#include "geometry_support.h"
#include "tessel/errors.h"

using namespace geometrytest;

namespace {

// Resizes a one-row grey image and returns its grey values.
std::vector<std::uint32_t> resizeRow(TestHost &t, const std::vector<std::uint32_t> &in, std::int32_t width) {
    std::int32_t image =
        image24(t, std::int32_t(in.size()), 1, [&](std::int32_t x, std::int32_t) { return grey(in[std::size_t(x)]); });
    EXPECT_EQ(t.call("ts_ResizeDIB", {integer(image), integer(width)}), 0);
    std::vector<std::uint32_t> out;
    for (std::uint32_t c : pixels(t.block(image))) out.push_back(c & 0xFF);
    t.deleteImage(image);
    return out;
}

TEST(ResizeDIBKernels, WorkedExamples) {
    TestHost t;
    EXPECT_EQ(resizeRow(t, {10, 21}, 4), (std::vector<std::uint32_t>{10, 16, 21, 21}));
    EXPECT_EQ(resizeRow(t, {10, 21, 100, 201}, 2), (std::vector<std::uint32_t>{16, 151}));
    EXPECT_EQ(resizeRow(t, {10, 20, 41}, 2),
              (std::vector<std::uint32_t>{(2 * 10 + 20 + 1) / 3, (20 + 2 * 41 + 1) / 3}));
}

TEST(ResizeDIBKernels, IntegerReductionIsTheMeanRoundedHalfUp) {
    TestHost t;
    std::vector<std::uint32_t> in;
    for (std::uint32_t i = 0; i < 60; ++i) in.push_back((i * 37 + 11) % 256);
    for (std::uint32_t k : {2u, 3u, 4u, 5u, 6u}) {
        std::vector<std::uint32_t> out = resizeRow(t, in, std::int32_t(60 / k));
        for (std::size_t j = 0; j < out.size(); ++j) {
            std::uint32_t sum = 0;
            for (std::uint32_t i = 0; i < k; ++i) sum += in[j * k + i];
            EXPECT_EQ(out[j], (sum + k / 2) / k) << "k=" << k << " j=" << j;
        }
    }
}

TEST(ResizeDIBKernels, ReductionWeightsAddUpForAnyRatio) {
    TestHost t;
    // A flat line stays flat through every reducing and enlarging ratio.
    for (std::int32_t n : {7, 13, 100}) {
        for (std::int32_t m : {1, 3, 6, 11, 99, 101, 250}) {
            std::vector<std::uint32_t> out = resizeRow(t, std::vector<std::uint32_t>(std::size_t(n), 200), m);
            ASSERT_EQ(out, std::vector<std::uint32_t>(std::size_t(m), 200)) << n << "->" << m;
        }
    }
}

struct SizeCase {
    std::int32_t w, h, width, height, newW, newH;
};

TEST(ResizeDIBKernels, TargetSizes) {
    TestHost t;
    const SizeCase cases[] = {
        {200, 100, -1, 50, 100, 50}, {200, 100, 3, -1, 3, 2},      {1, 1000, -1, 1, 1, 1},
        {200, 100, 0, 0, 200, 100},  {200, 100, -5, -5, 200, 100}, {200, 100, -1, 0, 200, 100},
        {200, 100, 0, -1, 200, 100}, {200, 100, 0, 30, 200, 30},   {200, 100, 30, 0, 30, 100},
    };
    for (const SizeCase &c : cases) {
        std::int32_t image = t.createImage({c.w, c.h, 8});
        ASSERT_EQ(t.call("ts_ResizeDIB", {integer(image), integer(c.width), integer(c.height)}), 0);
        TestHost::Block b = t.block(image);
        EXPECT_EQ(b.width(), c.newW) << c.width << "," << c.height;
        EXPECT_EQ(b.height(), c.newH) << c.width << "," << c.height;
        EXPECT_EQ(b.bitCount(), 24);
        EXPECT_EQ(b.headerBytes, 40u) << "no colour table after the conversion";
        t.deleteImage(image);
    }
}

TEST(ResizeDIBKernels, BothAxesKeepResolutionAndGiveTheSeparableResult) {
    TestHost t;
    auto colour = [](std::int32_t x, std::int32_t y) {
        return std::uint32_t((x * 40) << 16 | (y * 30) << 8 | (x + y) * 9);
    };
    std::int32_t both = image24(t, 6, 8, colour), first = image24(t, 6, 8, colour);
    ASSERT_EQ(t.call("ts_ResizeDIB", {integer(both), integer(4), integer(3)}), 0);
    ASSERT_EQ(t.call("ts_ResizeDIB", {integer(first), integer(4)}), 0);
    ASSERT_EQ(t.call("ts_ResizeDIB", {integer(first), integer(0), integer(3)}), 0);
    EXPECT_EQ(pixels(t.block(both)), pixels(t.block(first)));
    std::int32_t xres;
    std::memcpy(&xres, t.block(both).bytes.data() + 24, 4);
    EXPECT_EQ(xres, 3780);
    t.deleteImage(both);
    t.deleteImage(first);
}

TEST(ResizeDIBKernels, HugeTargetsFailWithoutTouchingTheImage) {
    TestHost t;
    std::int32_t image = t.createImage({4, 4, 8});
    TestHost::Block before = t.block(image);
    t.clearError();
    EXPECT_EQ(t.call("ts_ResizeDIB", {integer(image), integer(100000), integer(100000)}), -1);
    EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
    EXPECT_EQ(t.block(image), before);
    t.deleteImage(image);
}

TEST(ResizeDIBKernels, AllocationFailuresLeaveTheImageAsItWas) {
    TestHost t;
    std::int32_t image = t.createImage({9, 7, 8}, {0x102030, 0x405060}, std::vector<std::uint8_t>(12 * 7, 1));
    TestHost::Block before = t.block(image);
    walkAllocations(
        t,
        [&] {
            return t.call("ts_ResizeDIB", {integer(image), integer(5), integer(11)}) == 0;
        },
        [&](std::int64_t) {
            EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
            EXPECT_EQ(t.block(image), before);
        });
    EXPECT_EQ(t.block(image).width(), 5);
    t.deleteImage(image);
}

TEST(ResizeDIBKernels, UnknownHandleIsNoImage) {
    TestHost t;
    t.clearError();
    EXPECT_EQ(t.call("ts_ResizeDIB", {integer(777), integer(5)}), -1);
    EXPECT_EQ(t.lastError(), tessel::ErrNoImage);
}

// The resampling rules written out plainly, one channel of one line at a time, with 64-bit
// sums and a true division per output: the fast passes must give the same bytes.
namespace reference {

// in[i * inStep] for i < n into out[k * outStep] for k < m, each output worked out on its own.
void resampleLine(const std::uint8_t *in, std::size_t inStep, std::uint32_t n, std::uint8_t *out, std::size_t outStep,
                  std::uint32_t m) {
    const std::uint64_t g = std::gcd(m, n), p = m / g, q = n / g;
    const std::uint64_t d = std::max(p, q), s = std::min(p, q), h = d >> 1;
    if (p > q) {
        // Growing: output k samples position k * s / d, between input i and i + 1 at f / d.
        for (std::uint64_t k = 0; k < m; ++k) {
            std::uint64_t i = k * s / d, f = k * s % d;
            std::uint64_t a = in[i * inStep];
            out[k * outStep] = std::uint8_t(i + 1 < n ? ((d - f) * a + f * in[(i + 1) * inStep] + h) / d : a);
        }
        return;
    }
    // Shrinking: on a line of m * d = n * s units, output k covers [k * d, (k + 1) * d) and input i
    // covers [i * s, (i + 1) * s); each input weighs the length the two share.
    for (std::uint64_t k = 0; k < m; ++k) {
        const std::uint64_t from = k * d, to = from + d;
        std::uint64_t acc = 0;
        for (std::uint64_t i = from / s; i * s < to; ++i)
            acc += in[i * inStep] * (std::min(to, (i + 1) * s) - std::max(from, i * s));
        out[k * outStep] = std::uint8_t((acc + h) / d);
    }
}

struct Pixels {
    std::int32_t w, h;
    std::vector<std::uint8_t> rows; // bottom-up, rows padded to 4 bytes
    std::size_t stride() const { return (std::size_t(w) * 3 + 3) / 4 * 4; }
};

Pixels resize(const Pixels &src, std::int32_t w, std::int32_t h) {
    Pixels wide{w, src.h, {}};
    if (w == src.w) {
        wide = src;
    } else {
        wide.rows.assign(wide.stride() * std::size_t(src.h), 0);
        for (std::int32_t y = 0; y < src.h; ++y)
            for (std::size_t c = 0; c < 3; ++c)
                resampleLine(src.rows.data() + src.stride() * y + c, 3, std::uint32_t(src.w),
                             wide.rows.data() + wide.stride() * y + c, 3, std::uint32_t(w));
    }
    if (h == src.h) return wide;
    Pixels out{w, h, std::vector<std::uint8_t>(wide.stride() * std::size_t(h), 0)};
    for (std::size_t x = 0; x < std::size_t(w) * 3; ++x)
        resampleLine(wide.rows.data() + x, wide.stride(), std::uint32_t(src.h), out.rows.data() + x, out.stride(),
                     std::uint32_t(h));
    return out;
}

} // namespace reference

struct ResampleCase {
    std::int32_t w, h, newW, newH;
};

std::ostream &operator<<(std::ostream &os, const ResampleCase &c) {
    return os << c.w << "x" << c.h << "->" << c.newW << "x" << c.newH;
}

class ResizeKernelsMatchTheRules : public ::testing::TestWithParam<ResampleCase> {};

// Noise with runs of the extremes, so that the largest sums and every rounding case occur;
// the row padding holds garbage that must never reach a pixel.
reference::Pixels noise(std::int32_t w, std::int32_t h, std::uint32_t seed) {
    reference::Pixels p{w, h, std::vector<std::uint8_t>(reference::Pixels{w, h, {}}.stride() * std::size_t(h), 0xA5)};
    std::uint32_t state = seed;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < std::size_t(w) * 3; ++x) {
            state = state * 1103515245u + 12345u;
            std::uint32_t r = state >> 16;
            std::uint8_t v = (r & 0x300) == 0 ? 255 : (r & 0x300) == 0x100 ? 0 : std::uint8_t(r);
            p.rows[p.stride() * std::size_t(y) + x] = v;
        }
    return p;
}

TEST_P(ResizeKernelsMatchTheRules, ByteForByte) {
    const ResampleCase c = GetParam();
    TestHost t;
    for (std::uint32_t seed : {1u, 2u}) {
        reference::Pixels src = noise(c.w, c.h, seed);
        std::int32_t image = t.createImage({c.w, c.h, 24}, {}, src.rows);
        ASSERT_EQ(t.call("ts_ResizeDIB", {integer(image), integer(c.newW), integer(c.newH)}), 0);
        TestHost::Block b = t.block(image);
        ASSERT_EQ(b.width(), c.newW);
        ASSERT_EQ(b.height(), c.newH);
        reference::Pixels want = reference::resize(src, c.newW, c.newH);
        if (c.newW == c.w && c.newH == c.h) // nothing resampled: the padding stays as it was
            for (std::size_t y = 0; y < std::size_t(c.h); ++y)
                std::fill_n(want.rows.data() + want.stride() * y + std::size_t(c.w) * 3,
                            want.stride() - std::size_t(c.w) * 3, 0xA5);
        ASSERT_EQ(b.imageBytes, want.rows.size());
        EXPECT_TRUE(std::equal(want.rows.begin(), want.rows.end(), b.pixels())) << "seed " << seed;
        t.deleteImage(image);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ResizeKernelsMatchTheRules,
    ::testing::Values(
        // the worked examples, as one-row images and as one-column images
        ResampleCase{2, 1, 4, 1}, ResampleCase{4, 1, 2, 1}, ResampleCase{3, 1, 2, 1}, ResampleCase{1, 2, 1, 4},
        ResampleCase{1, 4, 1, 2}, ResampleCase{1, 3, 1, 2},
        // integral factors, both ways, per axis and together
        ResampleCase{4, 6, 8, 6}, ResampleCase{4, 6, 4, 18}, ResampleCase{12, 12, 4, 3}, ResampleCase{3, 5, 12, 20},
        ResampleCase{16, 4, 4, 16}, ResampleCase{40, 30, 10, 5},
        // factors that are not integral, growing and shrinking, mixed per axis
        ResampleCase{5, 3, 13, 7}, ResampleCase{13, 11, 5, 4}, ResampleCase{7, 20, 19, 6}, ResampleCase{20, 7, 6, 19},
        ResampleCase{10, 10, 10, 7}, ResampleCase{10, 10, 7, 10}, ResampleCase{6, 9, 4, 6}, ResampleCase{9, 6, 6, 4},
        // one-pixel sides and the unchanged size
        ResampleCase{1, 1, 5, 7}, ResampleCase{9, 1, 1, 1}, ResampleCase{1, 9, 1, 3}, ResampleCase{5, 5, 1, 1},
        ResampleCase{1, 1, 1, 1}, ResampleCase{1, 5, 9, 1}, ResampleCase{5, 1, 1, 9}, ResampleCase{7, 5, 7, 5},
        // odd widths, so that every row has padding
        ResampleCase{3, 3, 5, 5}, ResampleCase{5, 2, 7, 3}, ResampleCase{7, 7, 3, 3}, ResampleCase{11, 3, 1, 2},
        // ratios with no common divisor: large denominators
        ResampleCase{997, 3, 1000, 3}, ResampleCase{1000, 3, 997, 3}, ResampleCase{3, 997, 5, 1000},
        ResampleCase{5, 1000, 3, 997}, ResampleCase{997, 7, 1000, 5}, ResampleCase{1000, 5, 997, 7},
        ResampleCase{2, 2, 1001, 999},
        // the ratios of the benchmark (4000 x 3000 to 1234 x 987, 1000 x 750, 8000 x 6000)
        ResampleCase{4000, 2, 1234, 1}, ResampleCase{3, 3000, 2, 987}, ResampleCase{4000, 3, 1000, 1},
        ResampleCase{4, 3000, 3, 750}, ResampleCase{400, 30, 800, 60},
        // unpadded rows, so that reads near the end of a row meet the end of the image
        ResampleCase{4, 3, 1, 3}, ResampleCase{8, 2, 3, 2}, ResampleCase{12, 1, 5, 1}, ResampleCase{1, 3, 4, 3},
        // denominators past 2^15 and past what 32-bit sums can hold
        ResampleCase{2, 1, 40001, 1}, ResampleCase{40001, 1, 3, 1}, ResampleCase{1, 2, 1, 40001},
        ResampleCase{1, 40001, 1, 3}, ResampleCase{2, 1, 11943587, 1}, ResampleCase{11943587, 1, 3, 1},
        ResampleCase{1, 2, 1, 11943587}, ResampleCase{1, 11943587, 1, 3}));

// Whole-number reductions, per axis and together, at every factor the mean kernels serve and
// past them, against the rules: odd widths (padded rows), unpadded rows whose last reads meet
// the end of the image, one-pixel results, and widths around the kernels' rounds of eight.
INSTANTIATE_TEST_SUITE_P(
    WholeFactors, ResizeKernelsMatchTheRules,
    ::testing::Values(ResampleCase{8, 4, 4, 2}, ResampleCase{9, 9, 3, 3}, ResampleCase{16, 16, 4, 4},
                      ResampleCase{40, 24, 10, 6}, ResampleCase{4000, 12, 1000, 3}, ResampleCase{3999, 6, 1333, 2},
                      ResampleCase{4, 3000, 1, 750}, ResampleCase{80, 8, 10, 1}, ResampleCase{27, 5, 9, 5},
                      ResampleCase{20, 7, 10, 7}, ResampleCase{22, 9, 11, 3}, ResampleCase{84, 4, 21, 2},
                      ResampleCase{124, 8, 31, 4}, ResampleCase{120, 8, 40, 2}, ResampleCase{36, 10, 9, 5},
                      ResampleCase{48, 16, 12, 2}, ResampleCase{38, 3, 19, 1}, ResampleCase{60, 4, 12, 4},
                      ResampleCase{256 * 11, 2, 11, 1}, ResampleCase{257 * 11, 2, 11, 2}, ResampleCase{12, 40, 12, 10},
                      ResampleCase{3, 1, 1, 1}, ResampleCase{30, 20, 10, 10}, ResampleCase{33, 16, 11, 2}));

// Many lengths at random (fixed seed), one line across and one line down each, so that a wide
// spread of denominators and tap layouts meets the reference.
TEST(ResizeDIBKernels, RandomLengthsMatchTheRules) {
    TestHost t;
    std::uint32_t state = 99;
    auto next = [&state](std::uint32_t below) {
        state = state * 1103515245u + 12345u;
        return std::int32_t((state >> 8) % below) + 1;
    };
    for (int i = 0; i < 60; ++i) {
        std::int32_t n = next(2500), m = next(2500), other = next(3);
        for (bool across : {true, false}) {
            std::int32_t w = across ? n : other, h = across ? other : n;
            std::int32_t newW = across ? m : other, newH = across ? other : m;
            reference::Pixels src = noise(w, h, std::uint32_t(i));
            std::int32_t image = t.createImage({w, h, 24}, {}, src.rows);
            ASSERT_EQ(t.call("ts_ResizeDIB", {integer(image), integer(newW), integer(newH)}), 0);
            reference::Pixels want = reference::resize(src, newW, newH);
            TestHost::Block b = t.block(image);
            ASSERT_EQ(b.imageBytes, want.rows.size());
            EXPECT_TRUE(std::equal(want.rows.begin(), want.rows.end(), b.pixels()))
                << w << "x" << h << "->" << newW << "x" << newH;
            t.deleteImage(image);
        }
    }
}

} // namespace

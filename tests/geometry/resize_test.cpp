/*
 * Drives ts_ResizeDIB through the test host. One-row grey images have their outputs traced by
 * hand, whole-number reductions must give means, and flat lines must stay flat through many
 * ratios. Target-size rules and the two-axis result are checked too, along with the error paths,
 * where a failing call must return -1, set its error code and leave the image block byte for byte
 * as it was.
 */
#include <gtest/gtest.h>

#include "alloc_walk.h"
#include "geometry_support.h"

using namespace geometrytest;

namespace {

// Resizes a one-row grey image and returns its grey values.
std::vector<std::uint32_t> resizeRow(TestHost &t, const std::vector<std::uint32_t> &in, std::int32_t width) {
    // Each input value becomes a grey pixel of a 24-bit image one row high, and the low byte of
    // each resized pixel is read back as its grey value.
    std::int32_t image = image24(t, std::int32_t(in.size()), 1, [&](std::int32_t x, std::int32_t) { return grey(in[std::size_t(x)]); });
    EXPECT_EQ(t.call("ts_ResizeDIB", {integer(image), integer(width)}), 0);
    std::vector<std::uint32_t> out;
    for (std::uint32_t c : pixels(t.block(image))) out.push_back(c & 0xFF);
    t.deleteImage(image);
    return out;
}

TEST(ResizeDIB, WorkedExamples) {
    TestHost t;
    EXPECT_EQ(resizeRow(t, {10, 21}, 4), (std::vector<std::uint32_t>{10, 16, 21, 21}));
    // Halving averages pairs rounded half up: (10 + 21 + 1) / 2 = 16 and (100 + 201 + 1) / 2 =
    // 151.
    EXPECT_EQ(resizeRow(t, {10, 21, 100, 201}, 2), (std::vector<std::uint32_t>{16, 151}));
    // Three to two: output 0 covers all of input 0 and half of input 1, giving weights 2 and 1
    // over 3, again rounded half up.
    EXPECT_EQ(resizeRow(t, {10, 20, 41}, 2), (std::vector<std::uint32_t>{(2 * 10 + 20 + 1) / 3, (20 + 2 * 41 + 1) / 3}));
}

TEST(ResizeDIB, IntegerReductionIsTheMeanRoundedHalfUp) {
    TestHost t;
    std::vector<std::uint32_t> in;
    for (std::uint32_t i = 0; i < 60; ++i) in.push_back((i * 37 + 11) % 256);
    for (std::uint32_t k : {2u, 3u, 4u, 5u, 6u}) {
        std::vector<std::uint32_t> out = resizeRow(t, in, std::int32_t(60 / k));
        for (std::size_t j = 0; j < out.size(); ++j) {
            std::uint32_t sum = 0;
            for (std::uint32_t i = 0; i < k; ++i) sum += in[j * k + i];
            // Adding k / 2 before dividing rounds half up: with k = 2 the first inputs, 11 and 48,
            // give (59 + 1) / 2 = 30.
            EXPECT_EQ(out[j], (sum + k / 2) / k) << "k=" << k << " j=" << j;
        }
    }
}

TEST(ResizeDIB, ReductionWeightsAddUpForAnyRatio) {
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

TEST(ResizeDIB, TargetSizes) {
    TestHost t;
    // A negative size on one axis follows the other's ratio, so 200x100 at width 3 gives a height
    // of 1.5, which comes out as 2. Zero keeps that axis, and where neither axis is positive the
    // size stays. Every case here ends 24-bit with no colour table.
    const SizeCase cases[] = {
        {200, 100, -1, 50, 100, 50}, {200, 100, 3, -1, 3, 2}, {1, 1000, -1, 1, 1, 1}, {200, 100, 0, 0, 200, 100},
        {200, 100, -5, -5, 200, 100}, {200, 100, -1, 0, 200, 100}, {200, 100, 0, -1, 200, 100},
        {200, 100, 0, 30, 200, 30}, {200, 100, 30, 0, 30, 100},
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

TEST(ResizeDIB, BothAxesKeepResolutionAndGiveTheSeparableResult) {
    TestHost t;
    auto colour = [](std::int32_t x, std::int32_t y) { return std::uint32_t((x * 40) << 16 | (y * 30) << 8 | (x + y) * 9); };
    std::int32_t both = image24(t, 6, 8, colour), first = image24(t, 6, 8, colour);
    ASSERT_EQ(t.call("ts_ResizeDIB", {integer(both), integer(4), integer(3)}), 0);
    // first is resized across, then down alone (width 0 keeps the width), and must match the
    // one-call resize pixel for pixel.
    ASSERT_EQ(t.call("ts_ResizeDIB", {integer(first), integer(4)}), 0);
    ASSERT_EQ(t.call("ts_ResizeDIB", {integer(first), integer(0), integer(3)}), 0);
    EXPECT_EQ(pixels(t.block(both)), pixels(t.block(first)));
    std::int32_t xres;
    // Offset 24 of the 40-byte header is the horizontal resolution, which must read 3780 after the
    // resize.
    std::memcpy(&xres, t.block(both).bytes.data() + 24, 4);
    EXPECT_EQ(xres, 3780);
    t.deleteImage(both);
    t.deleteImage(first);
}

TEST(ResizeDIB, HugeTargetsFailWithoutTouchingTheImage) {
    TestHost t;
    std::int32_t image = t.createImage({4, 4, 8});
    TestHost::Block before = t.block(image);
    t.clearError();
    EXPECT_EQ(t.call("ts_ResizeDIB", {integer(image), integer(100000), integer(100000)}), -1);
    EXPECT_EQ(t.lastError(), 0x30001);
    EXPECT_EQ(t.block(image), before);
    t.deleteImage(image);
}

TEST(ResizeDIB, AllocationFailuresLeaveTheImageAsItWas) {
    TestHost t;
    std::int32_t image = t.createImage({9, 7, 8}, {0x102030, 0x405060}, std::vector<std::uint8_t>(12 * 7, 1));
    TestHost::Block before = t.block(image);
    // After each failed attempt under walkAllocations, the error must be 0x30001 and the block
    // unchanged; once the call succeeds, the width is 5.
    walkAllocations(
        t, [&] { return t.call("ts_ResizeDIB", {integer(image), integer(5), integer(11)}) == 0; },
        [&](std::int64_t) {
            EXPECT_EQ(t.lastError(), 0x30001);
            EXPECT_EQ(t.block(image), before);
        });
    EXPECT_EQ(t.block(image).width(), 5);
    t.deleteImage(image);
}

TEST(ResizeDIB, UnknownHandleIsNoImage) {
    TestHost t;
    t.clearError();
    EXPECT_EQ(t.call("ts_ResizeDIB", {integer(777), integer(5)}), -1);
    EXPECT_EQ(t.lastError(), 0x50004);
}

} // namespace

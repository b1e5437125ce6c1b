/*
 * Checks ts_PixelDIB, which reads one pixel into a result variable, for each bit depth, for
 * coordinates outside the image, for indices past the colour table, for run-length images and for
 * missing handles. The pixel helper seeds its result with 12345 and expects the return to be 0
 * when a colour came back and -1 when the result holds -1.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "images.h"
#include "tessel/errors.h"
#include "testhost.h"

using namespace testhost;
using namespace dibtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads (x, y) through the export: the colour as 0x00RRGGBB, or -1.
std::int32_t pixel(TestHost &t, std::int32_t image, std::int32_t x, std::int32_t y) {
    Variable &result = t.ints({12345});
    std::int32_t r = t.call("ts_PixelDIB", {integer(image), integer(x), integer(y), variable(result)});
    std::int32_t v = TestHost::intAt(result, 0);
    EXPECT_EQ(r, v == -1 ? -1 : 0);
    return v;
}

// A 3 x 2 image per depth whose picture (top row first) is
//   A B C
//   D E F
// with A..F the colours below (0x00RRGGBB).
struct DepthCase {
    std::int32_t bits;
    std::vector<std::int32_t> palette;
    std::vector<Bytes> rows; // bottom row first
    // Indexed as y * 3 + x with y = 0 the top row, while rows lists the bottom row first.
    std::int32_t colours[6];
};

class PixelDepths : public testing::TestWithParam<DepthCase> {};

TEST_P(PixelDepths, ReadsEveryPixelAndWraps) {
    const DepthCase &c = GetParam();
    TestHost t;
    std::int32_t image = t.createImage({3, 2, c.bits}, c.palette, padRows(c.rows, strideOf(3, c.bits)));
    ASSERT_NE(image, 0);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 3; ++x) EXPECT_EQ(pixel(t, image, x, y), c.colours[y * 3 + x]) << x << "," << y;
    // Coordinates wrap into the image: (-1, -1) reads (2, 1), colour F, and (3, 0) reads A.
    EXPECT_EQ(pixel(t, image, -1, -1), c.colours[5]);
    EXPECT_EQ(pixel(t, image, 3, 0), c.colours[0]);
    // -7 wraps to x 2 and 5 to y 1. For the extremes C++'s truncating % gives INT32_MIN % 3 = -2,
    // so x 1, and INT32_MAX % 2 = 1, so pixel E is read without overflow.
    EXPECT_EQ(pixel(t, image, -7, 5), c.colours[5]);
    EXPECT_EQ(pixel(t, image, INT32_MIN, INT32_MAX), pixel(t, image, INT32_MIN % 3 + 3, INT32_MAX % 2));
    t.deleteImage(image);
}

const std::vector<std::int32_t> Six = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF};

// In the 16-bit case, without masks each word splits 5-5-5: 0x7C00 is pure red, 0x0421 has 1 in
// each channel, which widens to 8 (1 * 255 / 31 rounds down to 8), and 0x0001 gives blue 8. In the
// 32-bit case each pixel's fourth byte is ignored.
INSTANTIATE_TEST_SUITE_P(
    Pixel, PixelDepths,
    testing::Values(
        DepthCase{1,
                  {0x102030, 0xA0B0C0},
                  {{0b01000000}, {0b10100000}},
                  {0xA0B0C0, 0x102030, 0xA0B0C0, 0x102030, 0xA0B0C0, 0x102030}},
        DepthCase{4, Six, {{0x34, 0x50}, {0x01, 0x20}}, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF}},
        DepthCase{8, Six, {{3, 4, 5}, {0, 1, 2}}, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF}},
        DepthCase{16,
                  {},
                  {{0x00, 0x00, 0xFF, 0x7F, 0x01, 0x00}, {0x00, 0x7C, 0xE0, 0x03, 0x21, 0x04}},
                  {0xFF0000, 0x00FF00, 0x080808, 0x000000, 0xFFFFFF, 0x000008}},
        DepthCase{24,
                  {},
                  {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {0x56, 0x34, 0x12, 0, 0, 0, 0xFF, 0xFF, 0xFF}},
                  {0x123456, 0x000000, 0xFFFFFF, 0x030201, 0x060504, 0x090807}},
        DepthCase{
            32,
            {},
            {{1, 2, 3, 0xFF, 4, 5, 6, 0, 7, 8, 9, 1}, {0x56, 0x34, 0x12, 0xAA, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
            {0x123456, 0x000000, 0xFFFFFF, 0x030201, 0x060504, 0x090807}}),
    [](const testing::TestParamInfo<DepthCase> &i) { return std::to_string(i.param.bits) + "Bits"; });

TEST(PixelDIB, IndexBeyondTheColourTableIsBlack) {
    TestHost t;
    // Colours used is 2, so index 200 lies past the table and reads as black.
    std::int32_t image = t.createImage({2, 1, 8, 0, 0, 0, 0, 2}, {0xFFFFFF, 0x808080}, {1, 200, 0, 0});
    ASSERT_NE(image, 0);
    EXPECT_EQ(pixel(t, image, 0, 0), 0x808080);
    EXPECT_EQ(pixel(t, image, 1, 0), 0x000000);
    t.deleteImage(image);
}

TEST(PixelDIB, CompressedImageIsReadWithoutExpandingIt) {
    TestHost t;
    // The 8-bit stream is a run of 4 of index 1 (the bottom row, y 1), end of line, runs of 2 of
    // index 3 and 2 of index 4 (the top row), end of bitmap; the block must be byte for byte
    // unchanged afterwards.
    std::int32_t image = t.createImage({4, 2, 8, 1, 10}, Six, {4, 1, 0, 0, 2, 3, 2, 4, 0, 1});
    ASSERT_NE(image, 0);
    TestHost::Block before = t.block(image);
    EXPECT_EQ(pixel(t, image, 0, 1), 0xFF0000);
    EXPECT_EQ(pixel(t, image, 1, 0), 0x0000FF);
    EXPECT_EQ(pixel(t, image, 3, 0), 0x123456);
    EXPECT_EQ(t.block(image), before);
    t.deleteImage(image);
}

TEST(PixelDIB, LeavesTheTypeWordAndReportsMissingImages) {
    TestHost t;
    std::int32_t image = t.createImage({1, 1, 24}, {}, {1, 2, 3, 0});
    Variable &result = t.bytes(8);
    std::int16_t type = result.rec.type;
    // Both coordinates are omitted; in a 1 x 1 image every position wraps to its only pixel, bytes
    // 1, 2, 3 as blue, green, red, giving 0x030201. The byte variable's type word is left as it
    // was.
    ASSERT_EQ(t.call("ts_PixelDIB", {integer(image), omitted(), omitted(), variable(result)}), 0);
    EXPECT_EQ(result.rec.type, type);
    EXPECT_EQ(TestHost::intAt(result, 0), 0x030201);
    t.deleteImage(image);
    t.clearError();
    EXPECT_EQ(pixel(t, image, 0, 0), -1);
    EXPECT_EQ(t.lastError(), tessel::ErrNoImage);
    t.clearError();
    EXPECT_EQ(pixel(t, 0, 0, 0), -1);
    EXPECT_EQ(t.lastError(), tessel::ErrNoImage);
}

} // namespace

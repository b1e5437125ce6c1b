// ts_DIBtoDC, ts_DIBtoDCex, ts_DIBtoDCex2: golden pixels on small screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "screen_fixture.h"
#include "tessel/errors.h"

using namespace testhost;
using namespace gditest;

namespace {

// White: an untouched pixel on a TestScreen, as shown by placed() and the corner checks.
constexpr std::uint32_t W = 0xFFFFFF;

// Fixture with a 6 x 5 screen as id 0 and a 3 x 2 24-bit image whose pixels are tag(x, y).
struct DrawTest : testing::Test {
    TestHost t;
    TestScreen screen{6, 5};
    std::int32_t image = 0; // 3 x 2, tag colours
    void SetUp() override {
        attach(t, {{0, &screen}});
        Pixels px;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) px.push_back(tag(x, y));
        image = image24(t, 3, 2, px);
        ASSERT_NE(image, 0);
    }
    void TearDown() override { t.deleteImage(image); }
    // The screen with the image's (u, v) pixels placed by f(u, v) -> screen position.
    Pixels placed(std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> moves) {
        // 30 = 6 x 5 white pixels; each move writes the source tag at row-major index dst.y * 6 +
        // dst.x.
        Pixels out(30, W);
        for (auto &[src, dst] : moves) out[std::size_t(dst.second * 6 + dst.first)] = tag(src.first, src.second);
        return out;
    }
};

TEST_F(DrawTest, WholeImageAtPositionWhenSizesAreZero) {
    // Zero sizes draw the whole image at (2, 1).
    ASSERT_EQ(t.call("ts_DIBtoDC", {integer(0), integer(2), integer(1), integer(0), integer(0), integer(image)}), 0);
    EXPECT_EQ(screen.all(), placed({{{0, 0}, {2, 1}},
                                    {{1, 0}, {3, 1}},
                                    {{2, 0}, {4, 1}},
                                    {{0, 1}, {2, 2}},
                                    {{1, 1}, {3, 2}},
                                    {{2, 1}, {4, 2}}}));
}

TEST_F(DrawTest, UnscaledPartWithSourceOffsetAndClipping) {
    // 2 x 1 from source (1, 1) at (5, 0): the second pixel falls off the right edge.
    ASSERT_EQ(t.call("ts_DIBtoDC", {integer(0), integer(5), integer(0), integer(2), integer(1), integer(image),
                                    integer(1), integer(1)}),
              0);
    EXPECT_EQ(screen.all(), placed({{{1, 1}, {5, 0}}}));
    // A source position past the edge wraps: (4, 3) is (1, 1).
    TestScreen other(6, 5);
    // Id 0 now refers to a fresh screen, so the second draw is checked without the first draw's
    // pixel.
    attach(t, {{0, &other}});
    ASSERT_EQ(t.call("ts_DIBtoDC", {integer(0), integer(0), integer(0), integer(1), integer(1), integer(image),
                                    integer(4), integer(3)}),
              0);
    // Source (4, 3) wraps modulo the 3 x 2 image to (1, 1).
    EXPECT_EQ(other.get(0, 0), tag(1, 1));
}

TEST_F(DrawTest, MirroredSourceUnscaled) {
    // Without stretching, -3 x -2 draws the whole image flipped on both axes, anchored at the
    // target position.
    ASSERT_EQ(t.call("ts_DIBtoDC", {integer(0), integer(0), integer(0), integer(-3), integer(-2), integer(image)}), 0);
    EXPECT_EQ(screen.all(), placed({{{2, 1}, {0, 0}},
                                    {{1, 1}, {1, 0}},
                                    {{0, 1}, {2, 0}},
                                    {{2, 0}, {0, 1}},
                                    {{1, 0}, {1, 1}},
                                    {{0, 0}, {2, 1}}}));
}

TEST_F(DrawTest, RasterOperationsOnTheScreen) {
    screen.set(0, 0, 0x0F0F0F);
    screen.set(1, 0, 0xF0F0F0);
    ASSERT_EQ(t.call("ts_DIBtoDC", {integer(0), integer(0), integer(0), integer(2), integer(1), integer(image),
                                    integer(0), integer(0), integer(std::int32_t(SRCINVERT))}),
              0);
    // SRCINVERT XORs the source onto what is there.
    EXPECT_EQ(screen.get(0, 0), tag(0, 0) ^ 0x0F0F0F);
    EXPECT_EQ(screen.get(1, 0), tag(1, 0) ^ 0xF0F0F0);
    ASSERT_EQ(t.call("ts_DIBtoDC", {integer(0), integer(0), integer(1), integer(1), integer(1), integer(image),
                                    integer(0), integer(0), integer(std::int32_t(NOTSRCCOPY))}),
              0);
    // NOTSRCCOPY inverts the source; the mask keeps only the 24 colour bits.
    EXPECT_EQ(screen.get(0, 1), ~tag(0, 0) & 0xFFFFFF);
    ASSERT_EQ(t.call("ts_DIBtoDC", {integer(0), integer(5), integer(4), integer(1), integer(1), integer(image),
                                    integer(0), integer(0), integer(std::int32_t(BLACKNESS))}),
              0);
    // BLACKNESS writes 0 whatever the source is.
    EXPECT_EQ(screen.get(5, 4), 0u);
}

TEST_F(DrawTest, StretchedNegativeTargetWidthDrawsUnmirrored) {
    // A 3 x 1 source stretched into |-6| x |-2|: each column doubled, and the single source row
    // fills both target rows.
    ASSERT_EQ(t.call("ts_DIBtoDCex", {integer(0), integer(0), integer(0), integer(-6), integer(-2), integer(image),
                                      integer(0), integer(0), integer(3), integer(1), integer(std::int32_t(SRCCOPY))}),
              0);
    Pixels row0, row1;
    for (int x = 0; x < 6; ++x) row0.push_back(screen.get(x, 0)), row1.push_back(screen.get(x, 1));
    Pixels doubled{tag(0, 0), tag(0, 0), tag(1, 0), tag(1, 0), tag(2, 0), tag(2, 0)};
    EXPECT_EQ(row0, doubled);
    EXPECT_EQ(row1, doubled);
}

TEST_F(DrawTest, StretchedNegativeSourceWidthMirrors) {
    ASSERT_EQ(t.call("ts_DIBtoDCex", {integer(0), integer(0), integer(0), integer(3), integer(1), integer(image),
                                      integer(0), integer(0), integer(-3), integer(1)}),
              0);
    EXPECT_EQ(screen.get(0, 0), tag(2, 0));
    EXPECT_EQ(screen.get(2, 0), tag(0, 0));
}

// COLORONCOLOR: each target pixel samples the source pixel under its centre.
TEST_F(DrawTest, ColorOnColorSamplesExactly) {
    ASSERT_EQ(t.call("ts_DIBtoDCex2",
                     {integer(0), integer(0), integer(0), integer(5), integer(5), integer(image), integer(0),
                      integer(0), integer(0), integer(0), integer(std::int32_t(SRCCOPY)), integer(COLORONCOLOR)}),
              0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(screen.get(x, y), tag((2 * x + 1) * 3 / 10, (2 * y + 1) * 2 / 10)) << x << "," << y;
    // Column 5 lies outside the 5-wide target and stays white.
    EXPECT_EQ(screen.get(5, 0), W);
}

TEST_F(DrawTest, HalftoneIsWithinOneOfTheAreaMean) {
    // 4 x 4 source of varied greys down to 3 x 3 and up to 6 x 5.
    Pixels px;
    // The 16 greys come from (i * 37 + 11) % 256 in each channel, so one byte is enough to
    // compare.
    for (int i = 0; i < 16; ++i) px.push_back(std::uint32_t((i * 37 + 11) % 256) * 0x010101);
    std::int32_t grey = image24(t, 4, 4, px);
    for (auto [w, h] : {std::pair{3, 3}, std::pair{6, 5}}) {
        // Only six arguments: source rectangle, raster operation and mode are omitted, and the
        // defaults are expected to give the area mean.
        ASSERT_EQ(t.call("ts_DIBtoDCex2", {integer(0), integer(0), integer(0), integer(w), integer(h), integer(grey)}),
                  0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double sum = 0;
                for (int v = 0; v < 4; ++v)
                    for (int u = 0; u < 4; ++u) {
                        // wx and wy are the overlaps of target cell x (spanning x * 4 / w to (x +
                        // 1) * 4 / w in source units) with source pixel u, and the same for y and
                        // v.
                        double wx =
                            std::max(0.0, std::min((x + 1) * 4.0 / w, u + 1.0) - std::max(x * 4.0 / w, double(u)));
                        double wy =
                            std::max(0.0, std::min((y + 1) * 4.0 / h, v + 1.0) - std::max(y * 4.0 / h, double(v)));
                        sum += wx * wy * (px[std::size_t(v * 4 + u)] & 0xFF);
                    }
                // Divides by the cell's area in source pixels, 16 / (w * h): for 3 x 3 each cell
                // covers 16 / 9 source pixels.
                double mean = sum / (16.0 / (w * h));
                EXPECT_NEAR(double(screen.get(x, y) & 0xFF), mean, 1.0) << w << "x" << h << " at " << x << "," << y;
            }
    }
    t.deleteImage(grey);
}

TEST_F(DrawTest, ModeIsRestoredAfterwards) {
    SetStretchBltMode(screen.rec.memoryDc, WHITEONBLACK);
    ASSERT_EQ(
        t.call("ts_DIBtoDCex2", {integer(0), integer(0), integer(0), integer(2), integer(2), integer(image), integer(0),
                                 integer(0), integer(0), integer(0), integer(std::int32_t(SRCCOPY)), integer(3)}),
        0);
    // Mode 3 is accepted and used for the call, but the screen's WHITEONBLACK comes back
    // afterwards.
    EXPECT_EQ(GetStretchBltMode(screen.rec.memoryDc), WHITEONBLACK);
    EXPECT_EQ(
        t.call("ts_DIBtoDCex2", {integer(0), integer(0), integer(0), integer(2), integer(2), integer(image), integer(0),
                                 integer(0), integer(0), integer(0), integer(std::int32_t(SRCCOPY)), integer(9)}),
        -1);
    EXPECT_EQ(t.lastError(), tessel::ErrStretchMode) << "a bad mode is not set";
    // A 2 x 2 draw of the 3 x 2 image shows source columns 0 and 2.
    EXPECT_EQ(screen.all(), placed({{{0, 0}, {0, 0}}, {{2, 0}, {1, 0}}, {{0, 1}, {0, 1}}, {{2, 1}, {1, 1}}}))
        << "the first call's pixels, nothing of the failed one";
    EXPECT_EQ(GetStretchBltMode(screen.rec.memoryDc), WHITEONBLACK);
}

TEST_F(DrawTest, PaletteImagesDraw) {
    // 4-bit, two colours used; drawn stretched 2x.
    std::int32_t pal = t.createImage({2, 1, 4, 0, 0, 0, 0, 2, 0}, {0x112233, 0xAABBCC}, {0x10, 0, 0, 0});
    ASSERT_NE(pal, 0);
    ASSERT_EQ(t.call("ts_DIBtoDCex", {integer(0), integer(0), integer(0), integer(4), integer(1), integer(pal)}), 0);
    EXPECT_EQ(screen.get(0, 0), 0xAABBCCu);
    EXPECT_EQ(screen.get(1, 0), 0xAABBCCu);
    EXPECT_EQ(screen.get(2, 0), 0x112233u);
    EXPECT_EQ(screen.get(3, 0), 0x112233u);
    t.deleteImage(pal);
}

TEST_F(DrawTest, CompressedImagesAreExpandedFirst) {
    // 4 x 2 RLE8: bottom row 4 x index 1, top row 2 x index 0 then 2 x index 2.
    std::vector<std::uint8_t> rle{4, 1, 0, 0, 2, 0, 2, 2, 0, 1};
    std::int32_t packed =
        t.createImage({4, 2, 8, 1, std::int32_t(rle.size()), 0, 0, 3, 0}, {0x000000, 0xFF0000, 0x00FF00}, rle);
    ASSERT_NE(packed, 0);
    // Source x = 1 with zero sizes draws 4 - 1 = 3 columns at (1, 1): top row indices 0, 2, 2 and
    // bottom row index 1, which leaves (4, 1) white.
    std::int32_t r = t.call("ts_DIBtoDC", {integer(0), integer(1), integer(1), integer(0), integer(0), integer(packed),
                                           integer(1), integer(0)});
    ASSERT_EQ(r, 0) << std::hex << t.lastError();
    EXPECT_EQ(screen.get(1, 1), 0x000000u);
    EXPECT_EQ(screen.get(2, 1), 0x00FF00u);
    EXPECT_EQ(screen.get(3, 1), 0x00FF00u);
    EXPECT_EQ(screen.get(1, 2), 0xFF0000u);
    EXPECT_EQ(screen.get(4, 1), W);
    t.deleteImage(packed);
}

} // namespace

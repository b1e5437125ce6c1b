// Stretching in each mode, mirroring with negative extents, and clipping at
// every edge of both surfaces.
#include "canvas.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Row = std::vector<uint32_t>;

// Copies a one-row image into a destination |dstWidth| pixels wide that is first filled with
// 0x999999, so any pixel that is not written shows. A srcWidth of 0 means the whole row. A
// negative width needs its origin (dstX or srcX) at the far edge, because the rectangle then runs
// leftward from that origin.
Row stretchRow(const Row &pixels, int dstWidth, int mode, int srcWidth = 0, int dstX = 0, int srcX = 0) {
    int n = int(pixels.size());
    Canvas src(n, 1, 24), dst(dstWidth < 0 ? -dstWidth : dstWidth, 1, 24);
    for (int x = 0; x < n; ++x) src.set(x, 0, pixels[x]);
    dst.fill(0x999999);
    // SetStretchBltMode returns the previous mode, or 0 on failure, so a nonzero result shows the
    // mode was accepted.
    EXPECT_NE(SetStretchBltMode(dst.dc, mode), 0);
    EXPECT_TRUE(StretchBlt(dst.dc, dstX, 0, dstWidth, 1, src.dc, srcX, 0, srcWidth ? srcWidth : n, 1, SRCCOPY));
    return dst.rowValues(0);
}

TEST(GdiStretch, ModeIsSetAndPreviousReturned) {
    Canvas c(1, 1, 24);
    EXPECT_EQ(GetStretchBltMode(c.dc), BLACKONWHITE) << "a new DC starts in BLACKONWHITE";
    EXPECT_EQ(SetStretchBltMode(c.dc, HALFTONE), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(c.dc, COLORONCOLOR), HALFTONE);
    // 0 and 5 are both rejected: each call returns 0, and the stored mode stays COLORONCOLOR.
    EXPECT_EQ(SetStretchBltMode(c.dc, 0), 0);
    EXPECT_EQ(SetStretchBltMode(c.dc, 5), 0);
    EXPECT_EQ(GetStretchBltMode(c.dc), COLORONCOLOR) << "a bad mode changes nothing";
    // A null DC also returns 0, the same result as a rejected mode.
    EXPECT_EQ(SetStretchBltMode(nullptr, HALFTONE), 0);
}

TEST(GdiStretch, UpSamplesInEveryMode) {
    Row in = {0x102030, 0x405060, 0xFF0000};
    // Going from 3 to 6 copies each source pixel twice. No two source pixels meet in one
    // destination pixel, so the AND, OR and nearest-pixel modes all agree.
    for (int mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR})
        EXPECT_EQ(stretchRow(in, 6, mode), (Row{0x102030, 0x102030, 0x405060, 0x405060, 0xFF0000, 0xFF0000}))
            << "mode " << mode;
    // 3 -> 7: each pixel samples the source pixel under its centre.
    Row out = stretchRow(in, 7, COLORONCOLOR);
    // The centre of destination pixel j lies at (j + 0.5) / 7 of the row, which is source index
    // floor((2j + 1) × 3 / 14). For example, j = 2 gives 15 / 14 = 1, and j = 6 gives 39 / 14 = 2.
    for (int j = 0; j < 7; ++j) EXPECT_EQ(out[j], in[(2 * j + 1) * 3 / 14]) << j;
}

TEST(GdiStretch, DownInEachMode) {
    Row in = {0xF0F0F0, 0x0F0F0F, 0xFF0000, 0x00FF00, 0x204060, 0x60A0E0};
    // Each destination pixel covers two source pixels. By the centre rule, (2j + 1) × 6 / 6 picks
    // indices 1, 3 and 5.
    EXPECT_EQ(stretchRow(in, 3, COLORONCOLOR), (Row{0x0F0F0F, 0x00FF00, 0x60A0E0}));
    // BLACKONWHITE ANDs each pair of pixels. For example, 0x204060 & 0x60A0E0 = 0x200060.
    EXPECT_EQ(stretchRow(in, 3, BLACKONWHITE), (Row{0x000000, 0x000000, 0x200060}));
    // WHITEONBLACK ORs each pair of pixels. For example, 0x204060 | 0x60A0E0 = 0x60E0E0.
    EXPECT_EQ(stretchRow(in, 3, WHITEONBLACK), (Row{0xFFFFFF, 0xFFFF00, 0x60E0E0}));
    // HALFTONE averages each pair per channel, and a half rounds up: (0xF0 + 0x0F) / 2 = 127.5
    // becomes 0x80, and (0x40 + 0xA0) / 2 = 0x70.
    EXPECT_EQ(stretchRow(in, 3, HALFTONE), (Row{0x808080, 0x808000, 0x4070A0}));
}

// Going from 2 to 3, the outer pixels each lie wholly inside one source pixel, and the middle
// pixel is 200 / 2 = 0x64. Going from 3 to 2, pixel 0 is (0 + 0.5 × 0x60) / 1.5 = 0x20, and pixel
// 1 is (0.5 × 0x60 + 0xC0) / 1.5 = 0xA0.
TEST(GdiStretch, HalftoneAveragesTheCoveredArea) {
    // 2 -> 3: the middle pixel covers half of each source pixel.
    EXPECT_EQ(stretchRow({0x000000, 0xC8C8C8}, 3, HALFTONE), (Row{0x000000, 0x646464, 0xC8C8C8}));
    // 3 -> 2: each covers 1.5 source pixels.
    EXPECT_EQ(stretchRow({0x000000, 0x606060, 0xC0C0C0}, 2, HALFTONE), (Row{0x202020, 0xA0A0A0}));

    // In two dimensions: a 4 x 4 checker of 0 / 255 shrunk to 2 x 2 is mid grey;
    // 5 x 5 to 2 x 2 averages 2.5 x 2.5 areas.
    Canvas src(5, 5, 24), dst(2, 2, 24);
    // Each source pixel is a grey of x × 50 + y × 10, which peaks at 240, so the & 0xFF never
    // changes a value.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) src.set(x, y, uint32_t((x * 50 + y * 10) & 0xFF) * 0x010101);
    SetStretchBltMode(dst.dc, HALFTONE);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 5, 5, SRCCOPY));
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            double sum = 0;
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 5; ++x) {
                    // wx is the length of the overlap between source column [x, x + 1) and
                    // destination column i's span [2.5i, 2.5i + 2.5). For example, i = 0 and x = 2
                    // gives min(2.5, 3) − max(0, 2) = 0.5; wy does the same for rows.
                    double wx = std::max(0.0, std::min(i * 2.5 + 2.5, x + 1.0) - std::max(i * 2.5, double(x)));
                    double wy = std::max(0.0, std::min(j * 2.5 + 2.5, y + 1.0) - std::max(j * 2.5, double(y)));
                    sum += wx * wy * (src.get(x, y) & 0xFF);
                }
            // Each destination pixel covers 2.5 × 2.5 = 6.25 source pixels. The tolerance of 1
            // allows for rounding to an integer channel.
            double mean = sum / 6.25;
            EXPECT_NEAR(double(dst.get(i, j) & 0xFF), mean, 1.0) << i << "," << j;
        }
    }
}

TEST(GdiStretch, OppositeSignsMirror) {
    Row in = {1, 2, 3, 4};
    // A width of −4 with dstX = 4 covers destination columns 3 down to 0, so the row comes out
    // reversed.
    EXPECT_EQ(stretchRow(in, -4, COLORONCOLOR, 4, 4), (Row{4, 3, 2, 1})) << "negative destination width";
    // A source width of −4 with srcX = 4 reads source columns 3 down to 0.
    EXPECT_EQ(stretchRow(in, 4, COLORONCOLOR, -4, 0, 4), (Row{4, 3, 2, 1})) << "negative source width";
    // When both widths are negative, the two reversals cancel.
    EXPECT_EQ(stretchRow(in, -4, COLORONCOLOR, -4, 4, 4), (Row{1, 2, 3, 4})) << "both negative";
    // Mirroring and the 4-to-8 doubling combine: each value appears twice, in reverse order.
    EXPECT_EQ(stretchRow(in, -8, COLORONCOLOR, 4, 8), (Row{4, 4, 3, 3, 2, 2, 1, 1})) << "mirrored and stretched";

    // Vertically, with BitBlt's equal extents: no mirror, the rectangle ends at y.
    Canvas src(1, 3, 24), dst(1, 3, 24);
    for (int y = 0; y < 3; ++y) src.set(0, y, uint32_t(10 + y));
    // BitBlt's single height of −3 applies to both rectangles, so both start at y = 3 and cover
    // rows 0–2 in the same direction.
    ASSERT_TRUE(BitBlt(dst.dc, 0, 3, 1, -3, src.dc, 0, 3, SRCCOPY));
    EXPECT_EQ((Row{dst.get(0, 0), dst.get(0, 1), dst.get(0, 2)}), (Row{10, 11, 12}));
    // Here only the source height is negative, so the signs differ and the column is flipped.
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 1, 3, src.dc, 0, 3, 1, -3, SRCCOPY));
    EXPECT_EQ((Row{dst.get(0, 0), dst.get(0, 1), dst.get(0, 2)}), (Row{12, 11, 10}));
}

// Destination and source origins of the 4 × 4 block; name becomes the test name.
struct ClipCase {
    const char *name;
    int dx, dy, sx, sy;
};

class ClipTest : public testing::TestWithParam<ClipCase> {};

// A 4 x 4 block copied partly off an edge of either surface: exactly the
// pixels with both ends inside are written, at the right places.
TEST_P(ClipTest, DrawsOnlyPixelsInsideBothSurfaces) {
    const ClipCase &c = GetParam();
    for (bool stretch : {false, true}) {
        Canvas src(6, 6, 24), dst(6, 6, 24);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) src.set(x, y, uint32_t(0x10000 + y * 16 + x));
        dst.fill(0xEEEEEE);
        BOOL ok = stretch ? StretchBlt(dst.dc, c.dx, c.dy, 4, 4, src.dc, c.sx, c.sy, 4, 4, SRCCOPY)
                          : BitBlt(dst.dc, c.dx, c.dy, 4, 4, src.dc, c.sx, c.sy, SRCCOPY);
        // The call succeeds even when nothing is left after clipping, as in all_outside.
        ASSERT_TRUE(ok);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 6; ++x) {
                // (u, v) is the pixel's offset inside the block, and (sx, sy) is the source pixel
                // that would land there. For example, in corner (dx = −1, sx = 3), x = 0 gives u =
                // 1 and sx = 4, which is inside both surfaces.
                int u = x - c.dx, v = y - c.dy, sx = c.sx + u, sy = c.sy + v;
                bool inside = u >= 0 && u < 4 && v >= 0 && v < 4 && sx >= 0 && sx < 6 && sy >= 0 && sy < 6;
                uint32_t expect = inside ? uint32_t(0x10000 + sy * 16 + sx) : 0xEEEEEE;
                ASSERT_EQ(dst.get(x, y), expect) << c.name << (stretch ? " stretched" : "") << " at " << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Gdi, ClipTest,
                         testing::Values(ClipCase{"dst_left", -2, 1, 0, 0}, ClipCase{"dst_top", 1, -3, 0, 0},
                                         ClipCase{"dst_right", 4, 1, 0, 0}, ClipCase{"dst_bottom", 1, 5, 0, 0},
                                         ClipCase{"src_left", 1, 1, -2, 0}, ClipCase{"src_top", 1, 1, 0, -1},
                                         ClipCase{"src_right", 1, 1, 3, 0}, ClipCase{"src_bottom", 1, 1, 0, 4},
                                         ClipCase{"all_outside", 7, 0, 0, 0}, ClipCase{"corner", -1, -1, 3, 3}),
                         [](const testing::TestParamInfo<ClipCase> &info) { return std::string(info.param.name); });

TEST(GdiStretch, OverlappingCopyWithinOneSurface) {
    Canvas c(5, 5, 24);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) c.set(x, y, uint32_t(y * 5 + x));
    // Source and destination overlap, shifted by one pixel down and right. A plain top-to-bottom
    // copy would read pixels it had already overwritten. The expected values require every pixel
    // to get the original neighbour at its upper left.
    ASSERT_TRUE(BitBlt(c.dc, 1, 1, 4, 4, c.dc, 0, 0, SRCCOPY));
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 5; ++x) EXPECT_EQ(c.get(x, y), uint32_t((y - 1) * 5 + x - 1));
}

TEST(GdiStretch, PaletteDestinationGetsNearestColour) {
    // An 8-bit destination with a three-colour palette. Under HALFTONE, the middle of the three
    // pixels averages black and white to 0x808080, and the nearest entry to that is index 2. The
    // fourth pixel lies outside the 3-wide rectangle and keeps index 0.
    Canvas src(2, 1, 24), dst(4, 1, 8, {0x000000, 0xFFFFFF, 0x808080});
    src.set(0, 0, 0x000000);
    src.set(1, 0, 0xFFFFFF);
    SetStretchBltMode(dst.dc, HALFTONE);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 3, 1, src.dc, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(dst.rowValues(0), (Row{0, 2, 1, 0}));
}

} // namespace

// Drawing images of every depth and row order: the screen gets each pixel's colour exactly.
#include <gtest/gtest.h>

#include "screen_fixture.h"

using namespace testhost;
using namespace gditest;

namespace {

// Name used as the test-name suffix, bits per pixel, and whether rows are stored top-down (given
// as a negative height).
struct DepthCase {
    const char *name;
    int bitCount;
    bool topDown;
};

// Packs the values (palette indices or 16/24/32-bit words) of a 3 x 2 image into rows in the
// stored order.
std::vector<std::uint8_t> packRows(int bpp, bool topDown, const std::vector<std::uint32_t> &values) {
    const int w = 3, h = 2;
    // Rows are padded to 4 bytes: 3 pixels of 1 bit need (3 + 31) / 32 * 4 = 4 bytes, of 24 bits
    // (72 + 31) / 32 * 4 = 12 bytes.
    std::size_t stride = (std::size_t(w) * std::size_t(bpp) + 31) / 32 * 4;
    std::vector<std::uint8_t> rows(stride * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Bottom-up storage puts image row y at stored row h - 1 - y, so row 0 of a 2-row
            // image goes last.
            std::uint8_t *r = rows.data() + stride * std::size_t(topDown ? y : h - 1 - y);
            std::uint32_t v = values[std::size_t(y * w + x)];
            switch (bpp) {
            // 1-bit pixels fill each byte from the most significant bit, so x = 0 is bit 7; 4-bit
            // pixels put even x in the high nibble.
            case 1: r[0] |= std::uint8_t(v << (7 - x)); break;
            case 4: r[x / 2] |= std::uint8_t(v << (x % 2 ? 0 : 4)); break;
            default:
                // Wider pixels are written low byte first, one byte for each 8 bits.
                for (int b = 0; b < bpp / 8; ++b) r[std::size_t(x * (bpp / 8) + b)] = std::uint8_t(v >> (8 * b));
            }
        }
    return rows;
}

class DrawDepthTest : public testing::TestWithParam<DepthCase> {};

TEST_P(DrawDepthTest, EveryPixelLandsWithItsColour) {
    const DepthCase &c = GetParam();
    TestHost t;
    TestScreen screen(5, 4);
    attach(t, {{0, &screen}});
    std::vector<std::int32_t> palette;
    std::vector<std::uint32_t> values, colours;
    switch (c.bitCount) {
    case 1:
        palette = {0x102030, 0xF0E0D0};
        values = {1, 0, 1, 0, 0, 1};
        break;
    case 4:
    case 8:
        palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xABCDEF};
        values = {5, 4, 3, 2, 1, 0};
        break;
    case 16: // 5-5-5: channels widened as v * 255 / 31, rounded
        values = {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x4210, 0x0421};
        // Worked: 0x4210 has 16 in each channel, 16 * 255 / 31 = 131.6, rounded to 132 = 0x84;
        // 0x0421 has 1 in each, 8.2, rounded to 0x08.
        colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x848484, 0x080808};
        break;
    // At 24 and 32 bits the stored value is itself the expected colour.
    default: values = {0x123456, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080}; colours = values;
    }
    // Palette depths expect the palette entry that each index selects.
    if (c.bitCount <= 8)
        for (std::uint32_t v : values) colours.push_back(std::uint32_t(palette[v]));
    std::int32_t image = t.createImage({3, c.topDown ? -2 : 2, c.bitCount, 0, 0, 0, 0, std::int32_t(palette.size()), 0},
                                       palette, packRows(c.bitCount, c.topDown, values));
    ASSERT_NE(image, 0) << std::hex << t.lastError();
    // Zero sizes draw the whole 3 x 2 image at (1, 1), so image (x, y) lands on screen (x + 1, y +
    // 1).
    ASSERT_EQ(t.call("ts_DIBtoDC", {integer(0), integer(1), integer(1), integer(0), integer(0), integer(image)}), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(screen.get(x + 1, y + 1), colours[std::size_t(y * 3 + x)]) << x << "," << y;
    // Opposite corners outside the drawn area must stay white.
    EXPECT_EQ(screen.get(0, 0), 0xFFFFFFu);
    EXPECT_EQ(screen.get(4, 3), 0xFFFFFFu);
    t.deleteImage(image);
}

INSTANTIATE_TEST_SUITE_P(Gdi, DrawDepthTest,
                         testing::Values(DepthCase{"bits1", 1, false}, DepthCase{"bits4", 4, false},
                                         DepthCase{"bits8", 8, false}, DepthCase{"bits8_topdown", 8, true},
                                         DepthCase{"bits16", 16, false}, DepthCase{"bits24", 24, false},
                                         DepthCase{"bits24_topdown", 24, true}, DepthCase{"bits32", 32, false}),
                         [](const testing::TestParamInfo<DepthCase> &info) { return std::string(info.param.name); });

} // namespace

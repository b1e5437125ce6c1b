// Transfers between depths, both ways, in every layout.
#include "canvas.h"

#include <gtest/gtest.h>

namespace {

// Eight colours, used as row values and, in palette layouts, as the first table entries, so each
// colour's index equals its position here.
const std::vector<uint32_t> colors = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0x123456, 0xC0FFEE};

// Empty masks means BI_RGB; topDown makes the middle canvas use a negative height.
struct Layout {
    const char *name;
    int bitCount;
    std::vector<uint32_t> masks;
    bool topDown;
};

// Returns black and white for 1 bit. Otherwise it pads the colours to 2^bitCount entries, capped
// at 256, with 0x777777. For example, 4 bits gives the 8 colours plus 8 fillers, and no test
// colour equals a filler.
std::vector<uint32_t> tableFor(int bitCount) {
    std::vector<uint32_t> table(colors);
    if (bitCount == 1) table = {0x000000, 0xFFFFFF};
    table.resize(size_t(1) << (bitCount < 8 ? bitCount : 8), 0x777777);
    return table;
}

// What a colour becomes in a masked layout, read back as 8-bit channels: each
// channel narrowed to the mask's width with rounding, widened back the same way.
uint32_t throughMasks(uint32_t rgb, const std::vector<uint32_t> &masks) {
    // Reduces each mask to its channel's largest value (0x7C00 becomes 31) and maps the 8-bit
    // channel through it. For example, green 128 through 31 narrows to (3968 + 127) / 255 = 16 and
    // widens to (4080 + 15) / 31 = 132.
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        uint32_t mask = masks[c], shift = 0;
        while (!(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        // c 0, 1 and 2 take red, green and blue from 0x00RRGGBB, matching the order of the masks.
        uint32_t v = rgb >> (16 - 8 * c) & 0xFF;
        uint32_t narrow = (v * mask + 127) / 255;
        out |= ((narrow * 255 + mask / 2) / mask) << (16 - 8 * c);
    }
    return out;
}

class DepthTest : public testing::TestWithParam<Layout> {};

TEST_P(DepthTest, RoundTripThroughDepth) {
    const Layout &l = GetParam();
    // The second row is the first reversed, so each colour is also tried in another column and
    // row.
    int n = int(colors.size());
    Canvas src(n, 2, 24);
    for (int x = 0; x < n; ++x) {
        src.set(x, 0, colors[x]);
        src.set(x, 1, colors[n - 1 - x]);
    }
    // Only palette layouts get a table; true-colour layouts pass no colours.
    std::vector<uint32_t> table = l.bitCount <= 8 ? tableFor(l.bitCount) : std::vector<uint32_t>{};
    std::vector<uint32_t> masks = l.masks;
    // These defaults feed only the expected values. The middle canvas still gets l.masks, so an
    // empty list stays BI_RGB, which is expected to behave as 5-5-5 at 16 bits and 8-8-8 at 32.
    // Through 8-bit masks throughMasks returns the colour unchanged.
    if (l.bitCount == 16 && masks.empty()) masks = {0x7C00, 0x03E0, 0x001F};
    if (l.bitCount == 32 && masks.empty()) masks = {0xFF0000, 0xFF00, 0xFF};
    Canvas mid(n, l.topDown ? -2 : 2, l.bitCount, table, l.masks);
    Canvas back(n, 2, 24);
    ASSERT_NE(mid.bits, nullptr);
    // 24 bits into the layout and back, both with SRCCOPY.
    ASSERT_TRUE(BitBlt(mid.dc, 0, 0, n, 2, src.dc, 0, 0, SRCCOPY));
    ASSERT_TRUE(BitBlt(back.dc, 0, 0, n, 2, mid.dc, 0, 0, SRCCOPY));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < n; ++x) {
            uint32_t c = src.get(x, y);
            uint32_t expect = c;
            // Mono expects only white, 0xC0FFEE and 0x808080 to come back white; every other test
            // colour comes back black.
            if (l.bitCount == 1)
                expect = c == 0xFFFFFF || c == 0xC0FFEE || c == 0x808080 ? 0xFFFFFF : 0;
            else if (l.bitCount > 8 && l.bitCount != 24)
                expect = throughMasks(c, masks);
            EXPECT_EQ(back.get(x, y), expect) << l.name << " at " << x << "," << y;
            // In 4- and 8-bit layouts the stored index must name the exact colour, since every
            // test colour is in the table.
            if (l.bitCount <= 8 && l.bitCount > 1) {
                EXPECT_EQ(table[mid.get(x, y)], c) << "index stored for the colour";
            }
        }
    }
}

// 13 layouts: every depth, bottom-up and top-down rows, default and explicit masks, and 10-bit
// fields.
INSTANTIATE_TEST_SUITE_P(Gdi, DepthTest,
                         testing::Values(Layout{"mono", 1, {}, false}, Layout{"mono_topdown", 1, {}, true},
                                         Layout{"bits4", 4, {}, false}, Layout{"bits8", 8, {}, false},
                                         Layout{"bits8_topdown", 8, {}, true}, Layout{"rgb555", 16, {}, false},
                                         Layout{"rgb565", 16, {0xF800, 0x07E0, 0x001F}, false},
                                         Layout{"rgb565_topdown", 16, {0xF800, 0x07E0, 0x001F}, true},
                                         Layout{"rgb24", 24, {}, false}, Layout{"rgb24_topdown", 24, {}, true},
                                         Layout{"rgb32", 32, {}, false},
                                         Layout{"bgr32_fields", 32, {0x0000FF, 0x00FF00, 0xFF0000}, true},
                                         Layout{"rgb10_fields", 32, {0x3FF00000, 0x000FFC00, 0x000003FF}, false}),
                         [](const testing::TestParamInfo<Layout> &info) { return std::string(info.param.name); });

TEST(GdiConvert, MaskedPixelsStoredInTheirFields) {
    Canvas src(1, 1, 24), dst(1, 1, 16, {}, {0xF800, 0x07E0, 0x001F});
    src.set(0, 0, 0xFF8000); // red 255, green 128, blue 0
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, SRCCOPY));
    // In 5-6-5, red 255 narrows to 31 and green 128 to (8064 + 127) / 255 = 32, with blue 0.
    EXPECT_EQ(dst.get(0, 0), (31u << 11) | (32u << 5));
}

// Entries 1 and 2 hold the same green, so a copy that matched by colour could store 1 where the
// source holds 2.
TEST(GdiConvert, SamePaletteCopiesIndicesUnchanged) {
    // Two entries of one colour: a copy between identical tables keeps the index.
    std::vector<uint32_t> table = {0x000000, 0x00FF00, 0x00FF00, 0xFFFFFF};
    Canvas a(4, 1, 8, table), b(4, 1, 8, table);
    // Stores indices 3, 2, 1, 0 left to right.
    for (int x = 0; x < 4; ++x) a.set(x, 0, uint32_t(3 - x));
    ASSERT_TRUE(BitBlt(b.dc, 0, 0, 4, 1, a.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(b.rowValues(0), (std::vector<uint32_t>{3, 2, 1, 0}));
}

TEST(GdiConvert, PaletteSourceToTrueColour) {
    // Three colours in a 4-bit table; the 32-bit BI_RGB target is read raw as 0x00RRGGBB.
    Canvas a(3, 1, 4, {0x102030, 0x405060, 0x708090}), b(3, 1, 32);
    a.set(0, 0, 2);
    a.set(1, 0, 0);
    a.set(2, 0, 1);
    ASSERT_TRUE(BitBlt(b.dc, 0, 0, 3, 1, a.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(b.rowValues(0), (std::vector<uint32_t>{0x708090, 0x102030, 0x405060}));
}

} // namespace

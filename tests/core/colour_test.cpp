// The three colour forms: each conversion puts each channel where its form keeps it.
#include <gtest/gtest.h>

#include "core/colour.h"

namespace tessel {
namespace {

// Each case holds one colour in all three forms. BgrPixel holds blue, green, red, as {0xFF, 0, 0}
// pairing with script 0x0000FF shows.
struct ColourCase {
    BgrPixel pixel;
    std::uint32_t script;    // 0x00RRGGBB
    std::uint32_t reference; // 0x00BBGGRR
};

class ColourForms : public ::testing::TestWithParam<ColourCase> {};

// Every pair of forms is converted both ways, along with a round trip through RgbQuad, whose
// reserved byte must come out zero.
TEST_P(ColourForms, ConvertBothWays) {
    const ColourCase &c = GetParam();
    EXPECT_EQ(toScriptColour(c.pixel), ScriptColour{c.script});
    EXPECT_EQ(toColourRef(c.pixel), ColourRef{c.reference});
    EXPECT_EQ(toBgr(ScriptColour{c.script}), c.pixel);
    EXPECT_EQ(toBgr(ColourRef{c.reference}), c.pixel);
    EXPECT_EQ(toColourRef(ScriptColour{c.script}), ColourRef{c.reference});
    EXPECT_EQ(toScriptColour(ColourRef{c.reference}), ScriptColour{c.script});
    const RgbQuad q = toRgbQuad(c.pixel);
    EXPECT_EQ(toBgr(q), c.pixel);
    EXPECT_EQ(q.reserved, 0);
}

// The values per channel differ, so any swapped channel makes a case fail.
INSTANTIATE_TEST_SUITE_P(Channels, ColourForms,
                         ::testing::Values(ColourCase{{0, 0, 0}, 0x000000, 0x000000},
                                           ColourCase{{0x11, 0x22, 0x33}, 0x332211, 0x112233},
                                           ColourCase{{0xFF, 0, 0}, 0x0000FF, 0xFF0000},
                                           ColourCase{{0, 0, 0xFF}, 0xFF0000, 0x0000FF},
                                           ColourCase{{0xFF, 0xFF, 0xFF}, 0xFFFFFF, 0xFFFFFF}));

// Both packed forms drop the top byte when converted to a pixel.
TEST(ColourForms, TopByteIgnored) {
    EXPECT_EQ(toBgr(ScriptColour{0xAB332211}), (BgrPixel{0x11, 0x22, 0x33}));
    EXPECT_EQ(toBgr(ColourRef{0xAB112233}), (BgrPixel{0x11, 0x22, 0x33}));
}

} // namespace
} // namespace tessel

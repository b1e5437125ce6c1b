// The GIF and PNG info arrays as the codecs' typed records, and back: each flag of a script's
// word becomes the field it names, and a colour becomes a colour or a table index under the rule
// of the export that reads it. The expected records are written out from those rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostapi/script_records.h"
#include "tessel/options.h"

using namespace tessel;

namespace {

// The bytes of 0x123456, low byte first: the colour the info arrays' value 0x123456 is expected to
// become.
constexpr BgrPixel Colour123456{0x56, 0x34, 0x12};

// One input array with the transparent and background results expected from it; an empty
// ColourOrIndex means neither.
struct GifWriteCase {
    const char *name;
    std::int32_t in[GifInfoElements];
    ColourOrIndex transparent, background;
};

class GifWriteArray : public ::testing::TestWithParam<GifWriteCase> {};

TEST_P(GifWriteArray, GivesTheColoursTheFlagsName) {
    const GifWriteCase &c = GetParam();
    // The whole array is read, but only the flag word and the first two values matter in these
    // cases.
    const GifWriteOptions o = gifInfoFromInts(c.in);
    EXPECT_EQ(o.image.transparent, c.transparent);
    EXPECT_EQ(o.image.background, c.background);
}

// A GIF index is clamped into a byte; a value whose flag is clear is not read.
INSTANTIATE_TEST_SUITE_P(
    Colours, GifWriteArray,
    ::testing::Values(GifWriteCase{"none", {0, 0x123456, 0x123456}, {}, {}},
                      GifWriteCase{"colours",
                                   {GifTransparent | GifBackground, 0x123456, 0x7F123456},
                                   byColour(Colour123456),
                                   byColour(Colour123456)},
                      GifWriteCase{"indices",
                                   {GifTransparent | GifTransparentIndex | GifBackground | GifBackgroundIndex, 7, 255},
                                   byIndex(7),
                                   byIndex(255)},
                      GifWriteCase{"indicesClamped",
                                   {GifTransparent | GifTransparentIndex | GifBackground | GifBackgroundIndex, 300, -5},
                                   byIndex(255),
                                   byIndex(0)},
                      GifWriteCase{"indexFlagsAlone", {GifTransparentIndex | GifBackgroundIndex, 7, 7}, {}, {}}),
    [](const ::testing::TestParamInfo<GifWriteCase> &i) { return std::string(i.param.name); });

// Array layout as used here: flags in word 0, then transparent, background, screen width, screen
// height, left, top, dictionary size and minimum colour bits.
TEST(GifWriteArray, GivesTheOtherOptionsTheirFlagsMeaning) {
    const std::int32_t none[GifInfoElements] = {0, 0, 0, 0x12345, 2, 3, 4, 9, 5};
    GifWriteOptions o = gifInfoFromInts(none);
    // With flags clear, word 7 holding 9 still gives no dictionary size.
    EXPECT_FALSE(o.image.placed || o.image.interlaced || o.dictionarySize.has_value());
    // Compression is on unless GifNoCompression is set.
    EXPECT_TRUE(o.compress);
    // Word 8 holding 5 is ignored without GifMinColourBits.
    EXPECT_EQ(o.minColourBits, 0);
    EXPECT_EQ(o.image.screenWidth, 0x2345); // the low 16 bits
    EXPECT_EQ(o.image.top, 4);
    const std::int32_t all[GifInfoElements] = {
        GifPlaced | GifInterlaced | GifDictionaryGiven | GifNoCompression | GifMinColourBits, 0, 0, 1, 2, 3, 4, 9, 5};
    o = gifInfoFromInts(all);
    EXPECT_TRUE(o.image.placed && o.image.interlaced);
    EXPECT_EQ(o.dictionarySize, 9);
    EXPECT_FALSE(o.compress);
    EXPECT_EQ(o.minColourBits, 5);
    // The read request comes from the same array; with no index flags set, both colours are asked
    // for as colours.
    const GifReadRequest request = gifRequestFromInts(all);
    EXPECT_FALSE(request.backgroundAsIndex || request.transparentAsIndex);
    EXPECT_EQ(request.minColourBits, 5);
}

TEST(GifInfoArray, ReportsWhatTheReaderFound) {
    GifInfo info;
    info.screenWidth = 640, info.screenHeight = 480, info.left = 3, info.top = 4;
    info.placed = info.interlaced = true;
    info.transparent = byIndex(9);
    info.background = byColour(Colour123456);
    std::int32_t out[GifInfoElements];
    // An index colour sets its flag and its index flag and writes the index; a plain colour sets
    // only its own flag and writes 0x123456.
    gifInfoToInts(info, out);
    const std::int32_t expected[GifInfoElements] = {
        GifPlaced | GifInterlaced | GifTransparent | GifTransparentIndex | GifBackground,
        9,
        0x123456,
        640,
        480,
        3,
        4,
        0,
        0};
    EXPECT_EQ(std::vector<std::int32_t>(out, out + GifInfoElements),
              std::vector<std::int32_t>(expected, expected + GifInfoElements));
    // A default record writes zero to every element, so nothing from the previous call is left in
    // out.
    gifInfoToInts(GifInfo{}, out);
    EXPECT_EQ(std::vector<std::int32_t>(out, out + GifInfoElements), std::vector<std::int32_t>(GifInfoElements, 0));
}

// A PNG background index is the value's low byte, a transparent one the whole value unsigned (the
// writer then writes nothing for one past the palette).
TEST(PngWriteArray, GivesEachFlagItsMeaning) {
    // Layout: flags, compression level, filter, gamma, transparent, background. Tracing the two
    // colours: -1 read unsigned is 0xFFFFFFFF, and 0x1FF has the low byte 0xFF.
    const std::int32_t indices[PngInfoElements] = {PngTransparent | PngTransparentIndex | PngBackground |
                                                       PngBackgroundIndex | PngComment | PngInterlaced,
                                                   0,
                                                   0,
                                                   0,
                                                   -1,
                                                   0x1FF};
    PngWriteOptions o = pngInfoFromInts(indices);
    EXPECT_EQ(o.transparent, byIndex(0xFFFFFFFFu));
    EXPECT_EQ(o.background, byIndex(255));
    EXPECT_EQ(o.comment, PngText::Plain);
    EXPECT_TRUE(o.interlaced);
    // Compression level, filter, gamma and time are left unset because their flags are clear.
    EXPECT_FALSE(o.timeStamp || o.compressionLevel || o.filter || o.gamma);
    const std::int32_t rest[PngInfoElements] = {PngCompressionLevel | PngFilter | PngGamma | PngTransparent |
                                                    PngComment | PngCommentCompressed | PngTime,
                                                0x10009,
                                                0x18,
                                                45455,
                                                0x123456,
                                                0x123456};
    // 0x10009 keeps its low 16 bits, 9. With no index flag, transparent 0x123456 is a colour, and
    // with PngBackground clear the background is not read.
    o = pngInfoFromInts(rest);
    EXPECT_EQ(o.compressionLevel, 9); // the low 16 bits
    EXPECT_EQ(o.filter, 0x18);
    EXPECT_EQ(o.gamma, 45455u);
    EXPECT_EQ(o.transparent, byColour(Colour123456));
    EXPECT_EQ(o.background, ColourOrIndex{});
    // PngCommentCompressed turns the comment into the compressed kind.
    EXPECT_EQ(o.comment, PngText::Compressed);
    EXPECT_TRUE(o.timeStamp);
    EXPECT_FALSE(o.interlaced);
}

TEST(PngInfoArray, ReadsTheRequestAndReportsTheResult) {
    // The request is built from the flag word alone.
    const PngInfoRequest r = pngRequestFromInt(PngGamma | PngTransparent | PngTransparentIndex | PngBackgroundIndex);
    EXPECT_TRUE(r.gamma && r.transparent && r.transparentAsIndex && r.backgroundAsIndex);
    EXPECT_FALSE(r.filter || r.background);
    PngInfo info;
    info.interlaced = true;
    info.gamma = 45455;
    info.transparent = byIndex(3);
    info.background = byColour(Colour123456);
    std::int32_t out[PngInfoElements];
    // The transparent index 3 sets both transparent flags, and the background colour sets only
    // PngBackground. Words 1 and 2 stay 0 because the record sets no compression level or filter.
    pngInfoToInts(info, out);
    const std::int32_t expected[PngInfoElements] = {
        PngInterlaced | PngGamma | PngTransparent | PngTransparentIndex | PngBackground, 0, 0, 45455, 3, 0x123456};
    EXPECT_EQ(std::vector<std::int32_t>(out, out + PngInfoElements),
              std::vector<std::int32_t>(expected, expected + PngInfoElements));
}

} // namespace

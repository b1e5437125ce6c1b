/*
 * Drives the host call ts_DIBto8Bit through a TestHost. Images of each depth are built with
 * createImage or colourImage, converted, and then the result block's header words, colour table
 * and index rows are read back through word, entry and index8. The checks cover 8-bit images left
 * alone, palette images widened to one byte per pixel, exact palettes in order of appearance when
 * colours are few, and full median-cut palettes when they are many. They also cover 15-bit keyed
 * mapping with and without diffusion, identical results for identical input, bad handles, and
 * allocation failures that leave the image unchanged. w5 and q5, through15 and the Floyd-Steinberg
 * model re-derive the expected values independently of the code under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>

#include "alloc_walk.h"
#include "pixel_bytes.h"
#include "tessel/errors.h"
#include "tessel/options.h"
#include "testhost.h"

using namespace testhost;
using namespace convtest;
using tessel::DitherBlendAfterClamp, tessel::DitherBlendBeforeClamp, tessel::DitherFloydSteinberg,
    tessel::DitherJarvisJudiceNinke, tessel::DitherNone, tessel::DitherSimple, tessel::PaletteMeanByPixels,
    tessel::PaletteMeanOfCells, tessel::PaletteWeighExtents;

namespace {

// A list of option words, some named and some plain numbers.
using Words = std::initializer_list<std::int32_t>;

// The call returns 0 on success and -1 when it fails, as the NoImage test checks.
std::int32_t to8(TestHost &t, std::int32_t image, std::int32_t paletteOption = 0, std::int32_t ditherOption = 0) {
    return t.call("ts_DIBto8Bit", {integer(image), integer(paletteOption), integer(ditherOption)});
}

// Reads the 32-bit word at a byte offset of the block. Offsets 20, 24, 32 and 36 of the 40-byte
// info header hold the image size, horizontal resolution, biClrUsed and biClrImportant.
std::uint32_t word(const TestHost::Block &b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.bytes.data() + at, 4);
    return v;
}
std::uint32_t clrUsed(const TestHost::Block &b) { return word(b, 32); }
// Colour-table entry i as 0x00RRGGBB.
std::uint32_t entry(const TestHost::Block &b, std::uint32_t i) {
    // The table starts right after the 40-byte header, with four bytes per entry in blue, green,
    // red, reserved order. The reserved byte must be zero.
    const std::uint8_t *q = b.bytes.data() + 40 + 4 * i;
    EXPECT_EQ(q[3], 0);
    return std::uint32_t(q[2]) << 16 | std::uint32_t(q[1]) << 8 | q[0];
}
std::uint8_t index8(const TestHost::Block &b, int x, int y) {
    // Rows are padded to strideOf(width, 8), and y counts memory rows.
    return b.pixels()[std::size_t(y) * strideOf(b.width(), 8) + std::size_t(x)];
}
// The colour a pixel of an 8-bit result shows.
std::uint32_t shown(const TestHost::Block &b, int x, int y) { return entry(b, index8(b, x, y)); }

// w5 widens a 5-bit level and q5 narrows an 8-bit one, both rounding half up. For example, w5(1) =
// floor(8.23 + 0.5) = 8 and q5(4) = floor(0.49 + 0.5) = 0.
std::uint32_t w5(unsigned c) { return std::uint32_t(std::floor(c * 255.0 / 31.0 + 0.5)); }
std::uint32_t q5(unsigned c) { return std::uint32_t(std::floor(c * 31.0 / 255.0 + 0.5)); }
// The colour a 24-bit colour becomes in 5-5-5 and back.
std::uint32_t through15(std::uint32_t c) {
    // Each channel makes a round trip independently. For example, 0x80 narrows to 16 and widens to
    // floor(131.6 + 0.5) = 132.
    return w5(q5(c >> 16 & 0xFF)) << 16 | w5(q5(c >> 8 & 0xFF)) << 8 | w5(q5(c & 0xFF));
}

std::int32_t colourImage(TestHost &t, int w, int h, const std::vector<std::uint32_t> &colours) {
    // The header fields are width, height, 24 bits, compression 0, image size 0, resolutions 3780
    // and 2835, biClrUsed 0 and biClrImportant 7.
    return t.createImage({w, h, 24, 0, 0, 3780, 2835, 0, 7}, {}, packColours(w, h, colours));
}

TEST(DIBto8Bit, EightBitImagesAreLeftAsTheyAre) {
    TestHost t;
    // RLE8 pairs of count and index give rows "1 1 2" and "0 2 1". The pair 0,0 ends a line and
    // 0,1 ends the image.
    const std::vector<std::uint8_t> rle = {2, 1, 1, 2, 0, 0, 1, 0, 1, 2, 1, 1, 0, 1};
    std::int32_t plain = t.createImage({3, 2, 8}, {1, 2, 3}, {0, 1, 2, 0, 2, 1, 0, 0});
    std::int32_t packed = t.createImage({3, 2, 8, 1, std::int32_t(rle.size())}, {1, 2, 3}, rle);
    for (std::int32_t image : {plain, packed}) {
        TestHost::Block before = t.block(image);
        // Even non-default options leave plain and RLE8 8-bit images byte-for-byte unchanged, with
        // no decoding.
        EXPECT_EQ(to8(t, image, PaletteMeanByPixels | PaletteWeighExtents, DitherJarvisJudiceNinke), 0);
        EXPECT_EQ(t.block(image), before);
        t.deleteImage(image);
    }
}

TEST(DIBto8Bit, PaletteImagesKeepTheirColourTable) {
    TestHost t;
    // 1 bit, 10 x 2, biClrUsed 0: two entries, one byte per pixel.
    std::int32_t one = t.createImage({10, 2, 1}, {0x112233, 0x445566}, {0xA5, 0xC0, 0, 0, 0x01, 0x80, 0, 0});
    ASSERT_EQ(to8(t, one), 0);
    TestHost::Block b = t.block(one);
    EXPECT_EQ(b.bitCount(), 8);
    EXPECT_EQ(clrUsed(b), 2u);
    // 48 is the 40-byte header plus two 4-byte entries.
    EXPECT_EQ(b.headerBytes, 48u);
    EXPECT_EQ(entry(b, 0), 0x112233u);
    EXPECT_EQ(entry(b, 1), 0x445566u);
    const std::uint8_t rows[2][10] = {{1, 0, 1, 0, 0, 1, 0, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 1, 1, 0}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(index8(b, x, y), rows[y][x]) << x << "," << y;
    EXPECT_EQ(word(b, 20), b.imageBytes);
    // Ten one-byte pixels pad to a 12-byte row, and two rows give 24 bytes.
    EXPECT_EQ(b.imageBytes, 24u);
    t.deleteImage(one);

    // 4 bits with biClrUsed 3, run-length coded: rows "1 2 0" and "2 2 2".
    const std::vector<std::uint8_t> rle4 = {3, 0x12, 0, 0, 3, 0x22, 0, 1};
    std::int32_t four =
        t.createImage({3, 2, 4, 2, std::int32_t(rle4.size()), 0, 0, 3}, {0xFF0000, 0x00FF00, 0x0000FF}, rle4);
    ASSERT_NE(four, 0);
    ASSERT_EQ(to8(t, four), 0);
    b = t.block(four);
    EXPECT_EQ(clrUsed(b), 3u);
    // The RLE4 input is decoded, so the result is uncompressed.
    EXPECT_EQ(b.compression(), 0u);
    EXPECT_EQ(entry(b, 2), 0x0000FFu);
    // A run of 3 with byte 0x12 alternates its two nibbles, giving 1, 2, 1.
    const std::uint8_t rows4[2][3] = {{1, 2, 1}, {2, 2, 2}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(index8(b, x, y), rows4[y][x]) << x << "," << y;
    t.deleteImage(four);
}

TEST(DIBto8Bit, FewColoursGetAnExactPaletteInOrderOfAppearance) {
    TestHost t;
    // memory rows: bottom row first
    std::int32_t image = colourImage(t, 3, 2, {0x00FF00, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0x00FF00});
    ASSERT_EQ(to8(t, image), 0);
    TestHost::Block b = t.block(image);
    // The memory order is green, red, green, blue, red, green, so entries are numbered as each
    // colour first appears.
    EXPECT_EQ(clrUsed(b), 3u);
    EXPECT_EQ(entry(b, 0), 0x00FF00u);
    EXPECT_EQ(entry(b, 1), 0xFF0000u);
    EXPECT_EQ(entry(b, 2), 0x0000FFu);
    const std::uint8_t expect[6] = {0, 1, 0, 2, 1, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(index8(b, i % 3, i / 3), expect[i]);
    EXPECT_EQ(word(b, 24), 3780u); // resolution and biClrImportant kept
    EXPECT_EQ(word(b, 36), 7u);
    t.deleteImage(image);
}

TEST(DIBto8Bit, TwoHundredFiftySixColoursStayExact) {
    TestHost t;
    std::vector<std::uint32_t> colours = randomColours(256, 40 * 30, 11);
    std::int32_t image = colourImage(t, 40, 30, colours);
    ASSERT_EQ(to8(t, image), 0);
    TestHost::Block b = t.block(image);
    // 256 colours still fit one entry each, so every pixel shows its exact source colour.
    EXPECT_EQ(clrUsed(b), 256u);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(shown(b, x, y), colours[std::size_t(y) * 40 + x]);
    t.deleteImage(image);
}

// 257 colours that 15 bits fold into 32: the palette lists the folded colours.
TEST(DIBto8Bit, ColoursFoldedByFifteenBitsTakeTheExactRoute) {
    TestHost t;
    std::vector<std::uint32_t> colours(257);
    // Indices 0–255 give blues 0–255, and 256 gives green 1. In 15 bits the blues fold to 32
    // levels and green 1 folds to black, leaving 32 colours.
    for (std::uint32_t i = 0; i < 257; ++i) colours[i] = (i >> 8) << 8 | (i & 0xFF);
    std::int32_t image = colourImage(t, 257, 1, colours);
    ASSERT_EQ(to8(t, image, 0, DitherNone), 0);
    TestHost::Block b = t.block(image);
    EXPECT_EQ(clrUsed(b), 32u);
    for (int x = 0; x < 257; ++x) ASSERT_EQ(shown(b, x, 0), through15(colours[std::size_t(x)])) << x;
    t.deleteImage(image);
}

TEST(DIBto8Bit, ManyColoursGetAFullMedianCutPalette) {
    TestHost t;
    for (std::int32_t dither :
         Words{0, DitherSimple, DitherJarvisJudiceNinke, DitherBlendAfterClamp | DitherFloydSteinberg,
               DitherBlendBeforeClamp | DitherJarvisJudiceNinke, DitherNone}) {
        SCOPED_TRACE(dither);
        // 50 pixels pad to 52-byte rows, so the image holds 52 × 20 bytes. The header is 40 bytes
        // plus 256 entries of 4 bytes.
        std::int32_t image = colourImage(t, 50, 20, randomColours(1000, 1000, 6));
        ASSERT_EQ(to8(t, image, 0, dither), 0);
        TestHost::Block b = t.block(image);
        EXPECT_EQ(b.bitCount(), 8);
        EXPECT_EQ(b.compression(), 0u);
        EXPECT_EQ(clrUsed(b), 256u);
        EXPECT_EQ(b.headerBytes, 40u + 1024u);
        EXPECT_EQ(b.imageBytes, 52u * 20u);
        EXPECT_EQ(word(b, 20), b.imageBytes);
        EXPECT_EQ(word(b, 36), 7u);
        t.deleteImage(image);
    }
}

TEST(DIBto8Bit, SixteenBitImageWithFewColoursShowsWidenedColours) {
    TestHost t;
    // 5-5-5 values: white (31s), a blue of level 1 and bit 15 set on the same white
    std::int32_t image = t.createImage({3, 1, 16}, {}, {0xFF, 0x7F, 0x01, 0x00, 0xFF, 0xFF, 0, 0});
    ASSERT_EQ(to8(t, image), 0);
    TestHost::Block b = t.block(image);
    EXPECT_EQ(clrUsed(b), 2u);
    EXPECT_EQ(entry(b, 0), 0xFFFFFFu);
    EXPECT_EQ(entry(b, 1), 0x000008u);
    EXPECT_EQ(index8(b, 2, 0), 0);
    t.deleteImage(image);
}

// A smooth picture of many colours: sky-like gradient with a few hard shapes.
std::vector<std::uint32_t> gradient(int w, int h) {
    // Red runs across, green runs down and blue runs along the diagonal. Red is inverted inside
    // every fifth 16×16 square, which gives hard edges.
    std::vector<std::uint32_t> c(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t r = std::uint32_t(x * 255 / (w - 1)), g = std::uint32_t(y * 255 / (h - 1)),
                          bl = std::uint32_t((x + y) * 255 / (w + h - 2));
            if ((x / 16 + y / 16) % 5 == 0) r = 255 - r;
            c[std::size_t(y) * w + x] = r << 16 | g << 8 | bl;
        }
    return c;
}

std::vector<std::uint32_t> paletteOf(const TestHost::Block &b) {
    std::vector<std::uint32_t> p;
    // Only biClrUsed entries are read.
    for (std::uint32_t i = 0; i < clrUsed(b); ++i) p.push_back(entry(b, i));
    return p;
}

TEST(DIBto8Bit, BitFieldImageWithFewColoursShowsItsWidenedColours) {
    TestHost t;
    std::int32_t image = colourImage(t, 4, 1, {0xFFFFFF, 0x000000, 0x00FF00, 0x000000});
    // Converting to 5-6-5 bit fields first keeps these colours, because full and empty channels
    // widen back to 255 and 0.
    ASSERT_EQ(t.call("ts_DIBto16Bit", {integer(image), integer(0xF800), integer(0x07E0), integer(0x001F)}), 0);
    ASSERT_EQ(to8(t, image), 0);
    TestHost::Block b = t.block(image);
    EXPECT_EQ(clrUsed(b), 3u);
    EXPECT_EQ(entry(b, 0), 0xFFFFFFu);
    EXPECT_EQ(entry(b, 1), 0x000000u);
    EXPECT_EQ(entry(b, 2), 0x00FF00u);
    // Black is met second, so both black pixels take index 1.
    EXPECT_EQ(index8(b, 3, 0), 1);
    t.deleteImage(image);
}

TEST(DIBto8Bit, PaletteOptionsChooseTheBoxColours) {
    TestHost t;
    std::vector<std::uint32_t> colours = gradient(96, 64);
    std::map<std::int32_t, std::vector<std::uint32_t>> palettes;
    for (std::int32_t option : Words{0, PaletteMeanOfCells, PaletteMeanByPixels | PaletteWeighExtents,
                                     PaletteWeighExtents, PaletteMeanByPixels, std::int32_t(0xFFFF0000)}) {
        std::int32_t image = colourImage(t, 96, 64, colours);
        ASSERT_EQ(to8(t, image, option, DitherNone), 0);
        palettes[option] = paletteOf(t.block(image));
        t.deleteImage(image);
    }
    EXPECT_NE(palettes[PaletteMeanOfCells], palettes[PaletteMeanByPixels | PaletteWeighExtents]);
    EXPECT_NE(palettes[0], palettes[PaletteMeanOfCells]);
    EXPECT_NE(palettes[0], palettes[PaletteWeighExtents]);
    EXPECT_NE(palettes[PaletteMeanOfCells], palettes[PaletteMeanByPixels]);
    // The last option word has only bits 16–31 set, so it must give the same palette as option 0.
    EXPECT_EQ(palettes[0], palettes[std::int32_t(0xFFFF0000)]); // bits 16-31 are ignored
}

// Without diffusion every pixel takes the entry whose key is its 15-bit value, or else the
// entry nearest to its 15-bit colour (the first of equal distances).
TEST(DIBto8Bit, WithoutDiffusionEachColourTakesItsEntryOrTheNearest) {
    TestHost t;
    const int w = 96, h = 64;
    std::vector<std::uint32_t> colours = gradient(w, h);
    std::int32_t image = colourImage(t, w, h, colours);
    // The plain bit 2 is given alongside PaletteMeanByPixels.
    ASSERT_EQ(to8(t, image, PaletteMeanByPixels | 2, DitherNone), 0);
    TestHost::Block b = t.block(image);
    std::vector<std::uint32_t> palette = paletteOf(b);
    ASSERT_EQ(palette.size(), 256u);
    // The key is the 15-bit value made from the three q5 levels, with red in the top five bits.
    auto key = [](std::uint32_t c) { return q5(c >> 16 & 0xFF) << 10 | q5(c >> 8 & 0xFF) << 5 | q5(c & 0xFF); };
    std::map<std::uint32_t, std::uint32_t> keyed; // later entries win
    for (std::uint32_t i = 0; i < 256; ++i) keyed[key(palette[i])] = i;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = through15(colours[std::size_t(y) * w + x]);
            std::uint32_t want;
            // An exact key match wins. Otherwise the squared distance is taken to each entry, and
            // strict < keeps the first of any ties.
            if (auto it = keyed.find(key(c)); it != keyed.end()) {
                want = it->second;
            } else {
                std::uint32_t best = UINT32_MAX;
                want = 0;
                for (std::uint32_t i = 0; i < 256; ++i) {
                    int db = int(c & 0xFF) - int(palette[i] & 0xFF),
                        dg = int(c >> 8 & 0xFF) - int(palette[i] >> 8 & 0xFF),
                        dr = int(c >> 16) - int(palette[i] >> 16);
                    std::uint32_t d = std::uint32_t(db * db + dg * dg + dr * dr);
                    if (d < best) best = d, want = i;
                }
            }
            ASSERT_EQ(index8(b, x, y), want) << x << "," << y;
        }
    t.deleteImage(image);
}

TEST(DIBto8Bit, ColoursEqualInFifteenBitsShareAnIndex) {
    TestHost t;
    std::vector<std::uint32_t> colours = randomColours(600, 30 * 20, 12);
    // Both colours narrow to level 0 in every channel, so they share one 15-bit key.
    colours[0] = 0x000000;
    colours[1] = 0x040404;
    std::int32_t image = colourImage(t, 30, 20, colours);
    ASSERT_EQ(to8(t, image, 0, DitherNone), 0);
    TestHost::Block b = t.block(image);
    EXPECT_EQ(index8(b, 0, 0), index8(b, 1, 0));
    t.deleteImage(image);
}

// 257 distinct 15-bit colours: 255 boxes of one cell keep their colour exactly, the one box of
// two cells shows the middle of the two.
TEST(DIBto8Bit, TwoHundredFiftySevenColoursLeaveOneBoxOfTwo) {
    TestHost t;
    std::vector<std::uint32_t> colours(257);
    for (std::uint32_t i = 0; i < 257; ++i) {
        // 257 × 97 is below 32768, so all values are distinct. Each channel is a widened 5-bit
        // level, so the 15-bit round trip is exact.
        std::uint32_t v = i * 97 % 32768;
        colours[i] = w5(v >> 10) << 16 | w5(v >> 5 & 31) << 8 | w5(v & 31);
    }
    std::int32_t image = colourImage(t, 257, 1, colours);
    ASSERT_EQ(to8(t, image, 0, DitherNone), 0);
    TestHost::Block b = t.block(image);
    std::vector<std::uint32_t> palette = paletteOf(b);
    ASSERT_EQ(palette.size(), 256u);
    std::set<std::uint32_t> source(colours.begin(), colours.end()), missing = source;
    int inexact = 0;
    // Counts entries not found in the source and removes matched colours from missing. This should
    // leave one blended entry and two unmatched sources.
    for (std::uint32_t c : palette) inexact += source.count(c) ? (missing.erase(c), 0) : 1;
    ASSERT_EQ(inexact, 1);
    ASSERT_EQ(missing.size(), 2u);
    std::uint32_t a = *missing.begin(), z = *missing.rbegin(), mid = 0;
    // Each channel of the two leftover colours is averaged with half rounded up.
    for (int s = 0; s < 24; s += 8) mid |= (((a >> s & 0xFF) + (z >> s & 0xFF) + 1) >> 1) << s;
    EXPECT_NE(std::find(palette.begin(), palette.end(), mid), palette.end());
    t.deleteImage(image);
}

// Diffusion spreads the error, so the mean colour of the image is kept within a level or so.
// Both stages (15 bits, then the palette) lean upwards a little: the kernels' rounding rounds
// positive sums half up but truncates negative ones, and the two-pass blends round halves up.
TEST(DIBto8Bit, DiffusionKeepsTheMeanColour) {
    TestHost t;
    const int w = 128, h = 96;
    std::vector<std::uint32_t> colours = gradient(w, h);
    for (std::int32_t dither :
         Words{0, DitherSimple, DitherJarvisJudiceNinke, DitherBlendAfterClamp | DitherJarvisJudiceNinke,
               DitherBlendBeforeClamp | DitherSimple}) {
        SCOPED_TRACE(dither);
        std::int32_t image = colourImage(t, w, h, colours);
        ASSERT_EQ(to8(t, image, 0, dither), 0);
        TestHost::Block b = t.block(image);
        for (int s = 0; s < 24; s += 8) {
            double before = 0, after = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    before += colours[std::size_t(y) * w + x] >> s & 0xFF;
                    after += shown(b, x, y) >> s & 0xFF;
                }
            // Dither words above 0xFF get 2.5 levels of tolerance and the rest get 1.5.
            EXPECT_NEAR(after / (w * h), before / (w * h), dither > 0xFF ? 2.5 : 1.5) << "channel at bit " << s;
        }
        t.deleteImage(image);
    }
}

// 5-5-5 pictures for the mapping: a smooth ramp, and noise around a few colours, where a key is
// often met first in a lower row of the rows the diffusion runs together.
struct MappingPicture {
    const char *name;
    int width, height;
    std::uint32_t (*value)(int x, int y);
};
const MappingPicture mappingPictures[] = {
    {"ramp", 45, 30, [](int x, int y) { return std::uint32_t((x * 7) << 10 | (y * 3) << 5 | (x + y) % 32) & 0x7FFF; }},
    {"noise", 67, 41,
     [](int x, int y) {
         std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
         h = (h ^ (h >> 13)) * 0x5bd1e995u;
         // Each 16×8 block picks one of three base values. The hashed bits masked by 0x1CE7 add
         // 0–7 to each 5-bit channel without carrying into the next.
         const std::uint32_t base = (x / 16 + y / 8) % 3 == 0 ? 0x2108 : (x / 16 + y / 8) % 3 == 1 ? 0x5294 : 0x39CE;
         return (base + (h >> 7 & 0x1CE7)) & 0x7FFF;
     }},
};
class FloydSteinbergMapping : public testing::TestWithParam<MappingPicture> {};
INSTANTIATE_TEST_SUITE_P(Pictures, FloydSteinbergMapping, testing::ValuesIn(mappingPictures),
                         [](const auto &info) { return std::string(info.param.name); });

// Floyd-Steinberg over a 5-5-5 image, written out plainly: each pixel starts as its entry's
// colour when its value is an entry's key (else its own colour), takes the diffused error, and
// is indexed through the key cache: the entry of that key, or the nearest entry to the first
// colour that met the key in memory order, remembered from then on. The last pixel's error of
// a row is lost.
TEST_P(FloydSteinbergMapping, FollowsTheKeyCache) {
    TestHost t;
    const int w = GetParam().width, h = GetParam().height;
    std::vector<std::uint32_t> values(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) values[std::size_t(y) * w + x] = GetParam().value(x, y);
    std::int32_t image = t.createImage({w, h, 16}, {}, packValues(w, h, 16, values));
    // The host returns the negated colour count. More than 256 colours forces the median-cut path.
    ASSERT_GT(-t.call("ts_ColorDIB", {integer(image)}), 256);
    ASSERT_EQ(to8(t, image), 0);
    TestHost::Block b = t.block(image);
    std::vector<std::uint32_t> palette = paletteOf(b);
    ASSERT_EQ(palette.size(), 256u);
    auto key = [](int bl, int g, int r) { return q5(unsigned(r)) << 10 | q5(unsigned(g)) << 5 | q5(unsigned(bl)); };
    auto channel = [&](std::uint32_t i, int c) { return int(palette[i] >> (8 * c) & 0xFF); }; // 0 blue, 1 green, 2 red
    // 0xFFFF marks an unset key. Entry keys hold the entry index below 256, and cached nearest
    // matches hold 0xF00 | index. So < 256 means an exact entry, and < 0x1000 means any known key.
    std::vector<std::uint32_t> code(32768, 0xFFFF);
    for (std::uint32_t i = 0; i < 256; ++i) code[key(channel(i, 0), channel(i, 1), channel(i, 2))] = i;
    // Each row buffer holds the error per pixel for one row and one spare slot.
    std::vector<std::array<int, 3>> previous(std::size_t(w) + 1), current(std::size_t(w) + 1);
    for (int y = 0; y < h; ++y) {
        std::fill(current.begin(), current.end(), std::array<int, 3>{0, 0, 0});
        // Clearing this slot drops the error left by the previous row's last pixel before it is
        // used.
        previous[std::size_t(w) - 1] = {0, 0, 0};
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = values[std::size_t(y) * w + x];
            std::array<int, 3> u{};
            for (int c = 0; c < 3; ++c) {
                // A pixel whose value is an entry's key starts from that entry's colour. Otherwise
                // it starts from its own widened levels.
                int start = code[v] < 256 ? channel(code[v], c) : int(w5(v >> (5 * c) & 31));
                auto at = [&](const std::vector<std::array<int, 3>> &row, int i) {
                    return i < 0 || i >= w ? 0 : row[std::size_t(i)][std::size_t(c)];
                };
                // The weights are 7 from the left, 1 from up-left, 5 from above and 3 from
                // up-right, over 16. Adding 8 and dividing rounds positive sums half up but
                // truncates negatives: 24 becomes 2, while -20 becomes (-12)/16 = 0.
                int sum = 7 * at(current, x - 1) + at(previous, x - 1) + 5 * at(previous, x) + 3 * at(previous, x + 1);
                u[std::size_t(c)] = std::clamp(start + (sum + 8) / 16, 0, 255);
            }
            std::uint32_t k = key(u[0], u[1], u[2]), index;
            if (code[k] < 0x1000) {
                index = code[k] & 0xFF;
            } else {
                std::uint32_t best = UINT32_MAX;
                index = 0;
                for (std::uint32_t i = 0; i < 256; ++i) {
                    std::uint32_t d = 0;
                    for (int c = 0; c < 3; ++c)
                        d += std::uint32_t((u[std::size_t(c)] - channel(i, c)) * (u[std::size_t(c)] - channel(i, c)));
                    if (d < best) best = d, index = i;
                }
                // The nearest entry found for the first colour to meet this key is cached. Later
                // pixels with the same key reuse it, even if a different entry would be nearer for
                // them.
                code[k] = 0xF00 | index;
            }
            ASSERT_EQ(index8(b, x, y), index) << x << "," << y;
            // The error is the adjusted colour minus the chosen entry's colour.
            for (int c = 0; c < 3; ++c) current[std::size_t(x)][std::size_t(c)] = u[std::size_t(c)] - channel(index, c);
        }
        previous = current;
    }
    t.deleteImage(image);
}

TEST(DIBto8Bit, SameImageSameResult) {
    TestHost t;
    std::vector<std::uint32_t> colours = randomColours(5000, 100 * 80, 21);
    std::int32_t a = colourImage(t, 100, 80, colours), c = colourImage(t, 100, 80, colours);
    ASSERT_EQ(to8(t, a, PaletteMeanByPixels | PaletteWeighExtents, DitherBlendBeforeClamp | DitherJarvisJudiceNinke),
              0);
    ASSERT_EQ(to8(t, c, PaletteMeanByPixels | PaletteWeighExtents, DitherBlendBeforeClamp | DitherJarvisJudiceNinke),
              0);
    // Two identical images converted with the same options must give equal blocks.
    EXPECT_EQ(t.block(a), t.block(c));
    t.deleteImage(a);
    t.deleteImage(c);
}

TEST(DIBto8Bit, NoImage) {
    TestHost t;
    // Handle 0 and an unused handle both fail with -1 and ErrNoImage. A missing argument is
    // refused by the host itself.
    for (std::int32_t value : {0, 424242}) {
        t.clearError();
        EXPECT_EQ(to8(t, value), -1);
        EXPECT_EQ(t.lastError(), tessel::ErrNoImage);
    }
    EXPECT_EQ(t.call("ts_DIBto8Bit", {omitted()}), tshost::HostErrMissing);
}

TEST(DIBto8Bit, AllocationFailures) {
    TestHost t;
    const std::vector<std::uint8_t> rle4 = {3, 0x12, 0, 0, 3, 0x22, 0, 1};
    struct Case {
        const char *what;
        std::function<std::int32_t()> make;
        std::int32_t paletteOption, ditherOption;
    };
    const Case cases[] = {
        {"exact 24", [&] { return colourImage(t, 7, 3, randomColours(9, 21, 1)); }, 0, 0},
        {"1 bit",
         [&] {
             return t.createImage({9, 2, 1}, {1, 2}, std::vector<std::uint8_t>(8, 0x5A));
         },
         0, 0},
        {"RLE4",
         [&] {
             return t.createImage({3, 2, 4, 2, std::int32_t(rle4.size()), 0, 0, 3}, {1, 2, 3}, rle4);
         },
         0, 0},
        {"exact 16",
         [&] {
             return t.createImage({3, 1, 16}, {}, {0xFF, 0x7F, 0x01, 0x00, 0xFF, 0xFF, 0, 0});
         },
         0, 0},
        {"median cut", [&] { return colourImage(t, 30, 20, randomColours(600, 600, 2)); },
         PaletteMeanByPixels | PaletteWeighExtents, 0},
        {"median cut, two passes", [&] { return colourImage(t, 30, 20, randomColours(600, 600, 2)); }, 0,
         DitherBlendAfterClamp | DitherSimple},
        {"median cut, no diffusion", [&] { return colourImage(t, 30, 20, randomColours(600, 600, 2)); },
         PaletteMeanOfCells, DitherNone},
        {"folded to 15 bits",
         [&] {
             std::vector<std::uint32_t> c(257);
             for (std::uint32_t i = 0; i < 257; ++i) c[i] = (i >> 8) << 8 | (i & 0xFF);
             return colourImage(t, 257, 1, c);
         },
         0, DitherNone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::int32_t image = c.make();
        ASSERT_NE(image, 0);
        TestHost::Block before = t.block(image);
        // Whenever an allocation fails, the callback requires ErrOutOfMemory and a block identical
        // to the one before the call.
        walkAllocations(
            t, [&] { return to8(t, image, c.paletteOption, c.ditherOption) == 0; },
            [&](std::int64_t) {
                EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
                EXPECT_EQ(t.block(image), before);
            });
        // After the walk the conversion has succeeded, so every case ends at 8 bits.
        EXPECT_EQ(t.block(image).bitCount(), 8);
        t.deleteImage(image);
    }
}

} // namespace

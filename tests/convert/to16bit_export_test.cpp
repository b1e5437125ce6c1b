/*
 * Exercises the ts_DIBto16Bit and ts_DIBto16BitEx exports through a TestHost, which creates
 * images, calls exports by name and reads back an image's block of header and pixel bytes. Each
 * test builds source images, converts them under the same handle and checks the block against one
 * of three things: an independent rounding model (level, expected555, expected565), the same
 * picture converted by another route (24 bits first, 8 bits instead of 4, plain instead of
 * DitherNone), or the unchanged block. Images are deleted at the end of each case. The allocation
 * test repeats a conversion through walkAllocations and requires every failed attempt to leave the
 * image as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>

#include "alloc_walk.h"
#include "pixel_bytes.h"
#include "tessel/errors.h"
#include "tessel/options.h"
#include "testhost.h"
#include "widened_channels.h"

using namespace testhost;
using namespace convtest;
using tessel::DitherBlendAfterClamp, tessel::DitherBlendBeforeClamp, tessel::DitherFloydSteinberg,
    tessel::DitherJarvisJudiceNinke, tessel::DitherNone, tessel::DitherSimple;

namespace {

// A list of option words, some named and some plain numbers.
using Words = std::initializer_list<std::int32_t>;

// Mask words handed to the exports in red, green, blue order; the all-zero default is what the
// tests show giving the 5-5-5 layout with a 40-byte header and no mask words.
struct Masks {
    std::int32_t red, green, blue;
};

// The image handle and the three masks go as host integers; the export's return is 0 on success
// and -1 when it fails, as the NoImage test checks.
std::int32_t to16(TestHost &t, std::int32_t image, Masks m = {0, 0, 0}) {
    return t.call("ts_DIBto16Bit", {integer(image), integer(m.red), integer(m.green), integer(m.blue)});
}
// Same as to16 with the option word placed between the image and the masks.
std::int32_t to16Ex(TestHost &t, std::int32_t image, std::int32_t option, Masks m = {0, 0, 0}) {
    return t.call("ts_DIBto16BitEx",
                  {integer(image), integer(option), integer(m.red), integer(m.green), integer(m.blue)});
}

// Reads the 32-bit word at byte offset `at` of the block; offsets 20 to 36 are fields of the
// 40-byte info header and 40, 44, 48 are the mask words that follow it in a bit-field image.
std::uint32_t headerWord(const TestHost::Block &b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.bytes.data() + at, 4);
    return v;
}

// The nearest level of an 8-bit value in a field of max + 1 levels, written independently.
std::uint32_t level(int v, std::uint32_t max) { return std::uint32_t(std::floor(v * double(max) / 255.0 + 0.5)); }
// Red goes to bits 10 to 14, green to 5 to 9, blue to 0 to 4; for 0x808080 each channel is
// floor(128 * 31 / 255 + 0.5) = 16, giving 0x4210.
std::uint16_t expected555(std::uint32_t rgb) {
    return std::uint16_t(level(int(rgb >> 16 & 0xFF), 31) << 10 | level(int(rgb >> 8 & 0xFF), 31) << 5 |
                         level(int(rgb & 0xFF), 31));
}
// Green has 64 levels at bits 5 to 10 and red sits at 11 to 15; for 0x808080 red and blue are 16
// and green is floor(128 * 63 / 255 + 0.5) = 32, so 16 << 11 | 32 << 5 | 16 = 0x8410.
std::uint16_t expected565(std::uint32_t rgb) {
    return std::uint16_t(level(int(rgb >> 16 & 0xFF), 31) << 11 | level(int(rgb >> 8 & 0xFF), 63) << 5 |
                         level(int(rgb & 0xFF), 31));
}
// 5- and 6-bit channels widened to 8 bits, as the answers themselves.
int widen(std::uint32_t v, std::uint32_t max) { return max == 63 ? widened::Widened6[v] : widened::Widened5[v]; }

const Masks m565{0xF800, 0x07E0, 0x001F};

// The resolution 3780 and the last field 16 are set so that the tests can check that header words
// 24 and 36 keep their values after conversion.
std::int32_t colourImage(TestHost &t, int w, int h, const std::vector<std::uint32_t> &colours) {
    return t.createImage({w, h, 24, 0, 0, 3780, 2835, 0, 16}, {}, packColours(w, h, colours));
}

// randomColours is asked for as many colours as pixels, so every pixel takes its own table entry
// in order and the random generator is never drawn.
TEST(DIBto16Bit, QuantisesEachChannelToItsNearestLevel) {
    TestHost t;
    const int w = 37, h = 5;
    std::vector<std::uint32_t> colours = randomColours(w * h, std::size_t(w) * h, 3);
    for (bool with565 : {false, true}) {
        SCOPED_TRACE(with565 ? "5-6-5" : "5-5-5");
        std::int32_t image = colourImage(t, w, h, colours);
        ASSERT_EQ(with565 ? to16(t, image, m565) : to16(t, image), 0);
        TestHost::Block b = t.block(image);
        EXPECT_EQ(b.bitCount(), 16);
        EXPECT_EQ(b.compression(), with565 ? 3u : 0u);
        // 52 bytes is the 40-byte header plus three 4-byte masks, which go with compression 3
        // (BI_BITFIELDS).
        EXPECT_EQ(b.headerBytes, with565 ? 52u : 40u);
        EXPECT_EQ(b.imageBytes, strideOf(w, 16) * h);
        EXPECT_EQ(headerWord(b, 20), b.imageBytes); // biSizeImage
        EXPECT_EQ(headerWord(b, 24), 3780u);        // resolution kept
        EXPECT_EQ(headerWord(b, 32), 0u);           // biClrUsed
        EXPECT_EQ(headerWord(b, 36), 16u);          // biClrImportant kept
        if (with565) {
            EXPECT_EQ(headerWord(b, 40), 0xF800u);
            EXPECT_EQ(headerWord(b, 44), 0x07E0u);
            EXPECT_EQ(headerWord(b, 48), 0x001Fu);
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t c = colours[std::size_t(y) * w + x];
                ASSERT_EQ(pixel16(b.pixels(), w, x, y), with565 ? expected565(c) : expected555(c)) << x << "," << y;
            }
        // row padding is zero
        EXPECT_EQ(b.pixels()[2 * w], 0);
        EXPECT_EQ(b.pixels()[2 * w + 1], 0);
        t.deleteImage(image);
    }
}

TEST(DIBto16Bit, WhiteAndGreyIn565) {
    TestHost t;
    std::int32_t image = colourImage(t, 2, 1, {0xFFFFFF, 0x808080});
    ASSERT_EQ(to16(t, image, m565), 0);
    TestHost::Block b = t.block(image);
    // White reaches the top level of every field, so all sixteen bits are set.
    EXPECT_EQ(pixel16(b.pixels(), 2, 0, 0), 0xFFFF);
    EXPECT_EQ(pixel16(b.pixels(), 2, 1, 0), 0x8410);
    t.deleteImage(image);
}

TEST(DIBto16Bit, AlreadyInTheLayoutIsLeftAlone) {
    TestHost t;
    // A 3 by 2 image at 16 bits has a stride of 8 bytes, so these 16 bytes fill both rows exactly.
    std::int32_t plain = t.createImage({3, 2, 16}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    std::int32_t fields = colourImage(t, 3, 2, randomColours(6, 6, 1));
    ASSERT_EQ(to16(t, fields, m565), 0);
    // Both exports and every option must return 0 and leave the already-converted 5-5-5 and 5-6-5
    // images byte for byte as they were.
    for (std::int32_t option :
         Words{0, DitherJarvisJudiceNinke, DitherBlendBeforeClamp | DitherJarvisJudiceNinke, DitherNone}) {
        TestHost::Block before = t.block(plain), beforeFields = t.block(fields);
        EXPECT_EQ(to16(t, plain), 0);
        EXPECT_EQ(to16Ex(t, plain, option), 0);
        EXPECT_EQ(to16(t, fields, m565), 0);
        EXPECT_EQ(to16Ex(t, fields, option, m565), 0);
        EXPECT_EQ(t.block(plain), before);
        EXPECT_EQ(t.block(fields), beforeFields);
    }
    t.deleteImage(plain);
    t.deleteImage(fields);
}

TEST(DIBto16Bit, BitFieldImageWithoutMasksBecomes555) {
    TestHost t;
    std::vector<std::uint32_t> colours = randomColours(64, 64, 9);
    std::int32_t image = colourImage(t, 8, 8, colours);
    // First made 5-6-5, then converted again with no masks; the expected value widens each 5-6-5
    // field to 8 bits and rounds that colour to 5-5-5, so the second conversion works from widened
    // 8-bit colours.
    ASSERT_EQ(to16(t, image, m565), 0);
    TestHost::Block fields = t.block(image);
    ASSERT_EQ(to16(t, image), 0);
    TestHost::Block b = t.block(image);
    EXPECT_EQ(b.compression(), 0u);
    EXPECT_EQ(b.headerBytes, 40u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            std::uint16_t v = pixel16(fields.pixels(), 8, x, y);
            std::uint32_t rgb = std::uint32_t(widen(v >> 11, 31)) << 16 | std::uint32_t(widen(v >> 5 & 63, 63)) << 8 |
                                std::uint32_t(widen(v & 31, 31));
            ASSERT_EQ(pixel16(b.pixels(), 8, x, y), expected555(rgb));
        }
    t.deleteImage(image);
}

TEST(DIBto16Bit, MasksCountOnlyWhenAllThreeAreGiven) {
    TestHost t;
    // Each set leaves one mask zero, and each time the result is the plain 5-5-5 layout with no
    // mask words, so white still becomes 0x7FFF.
    for (Masks m : {Masks{0xF800, 0x07E0, 0}, Masks{0, 0x07E0, 0x1F}, Masks{0xF800, 0, 0x1F}}) {
        std::int32_t image = colourImage(t, 2, 2, {0xFFFFFF, 0, 0x808080, 0x123456});
        ASSERT_EQ(to16(t, image, m), 0);
        TestHost::Block b = t.block(image);
        EXPECT_EQ(b.compression(), 0u);
        EXPECT_EQ(b.headerBytes, 40u);
        EXPECT_EQ(pixel16(b.pixels(), 2, 0, 0), 0x7FFF);
        t.deleteImage(image);
    }
}

TEST(DIBto16Bit, OutOfRangeRedMaskStoresTheDefaultsButTheExtendedExportKeepsIt) {
    TestHost t;
    // Red masks above 16 bits or negative: the plain export stores the default 5-5-5 masks under
    // compression 3, while the extended export stores the given word unchanged.
    for (std::int32_t red : {0x10000, 0x7FFF0000, -0x800}) {
        SCOPED_TRACE(red);
        std::int32_t image = colourImage(t, 2, 2, {0xFFFFFF, 0, 0x808080, 0x123456});
        ASSERT_EQ(to16(t, image, {red, 0x3E0, 0x1F}), 0);
        TestHost::Block b = t.block(image);
        EXPECT_EQ(b.compression(), 3u);
        EXPECT_EQ(headerWord(b, 40), 0x7C00u);
        EXPECT_EQ(headerWord(b, 44), 0x3E0u);
        EXPECT_EQ(headerWord(b, 48), 0x1Fu);
        EXPECT_EQ(pixel16(b.pixels(), 2, 0, 0), 0x7FFF);
        t.deleteImage(image);

        image = colourImage(t, 2, 2, {0xFFFFFF, 0, 0x808080, 0x123456});
        ASSERT_EQ(to16Ex(t, image, DitherFloydSteinberg, {red, 0x3E0, 0x1F}), 0);
        b = t.block(image);
        EXPECT_EQ(b.compression(), 3u);
        EXPECT_EQ(headerWord(b, 40), std::uint32_t(red));
        t.deleteImage(image);
    }
}

// Masks that are empty or run off the top of the word: such a channel is written as 0.
TEST(DIBto16Bit, DegenerateMasksAreSafe) {
    TestHost t;
    // Single-bit masks, a 31-bit blue mask, all bits set and three equal masks; only the return
    // value and the resulting depth are checked, for each option.
    const Masks cases[] = {{0x8000, 0x4000, 0x2000}, {0x7C00, 0x3E0, 0x7FFFFFFF}, {-1, -1, -1}, {0x10, 0x10, 0x10}};
    for (const Masks &m : cases) {
        for (std::int32_t option : Words{0, DitherBlendAfterClamp | DitherJarvisJudiceNinke,
                                         DitherBlendBeforeClamp | DitherJarvisJudiceNinke, DitherNone}) {
            std::int32_t image = colourImage(t, 5, 3, randomColours(15, 15, 4));
            EXPECT_EQ(to16Ex(t, image, option, m), 0);
            EXPECT_EQ(t.block(image).bitCount(), 16);
            t.deleteImage(image);
        }
    }
}

TEST(DIBto16BitEx, NoDiffusionIsThePlainConversion) {
    TestHost t;
    std::vector<std::uint32_t> colours = randomColours(200, 23 * 11, 8);
    for (Masks m : {Masks{0, 0, 0}, m565}) {
        // The same colours in two images, converted once by the plain export and once with
        // DitherNone, must give identical blocks with and without masks.
        std::int32_t a = colourImage(t, 23, 11, colours), b = colourImage(t, 23, 11, colours);
        ASSERT_EQ(to16(t, a, m), 0);
        ASSERT_EQ(to16Ex(t, b, tessel::DitherNone, m), 0);
        EXPECT_EQ(t.block(a), t.block(b));
        t.deleteImage(a);
        t.deleteImage(b);
    }
}

// Every diffusion kind alone and with each blend flag, plus 0 and the plain number 77; the tests
// that loop over this list hold all of them to the same result.
const std::int32_t allOptions[] = {0,
                                   DitherSimple,
                                   DitherFloydSteinberg,
                                   DitherJarvisJudiceNinke,
                                   DitherBlendAfterClamp | DitherSimple,
                                   DitherBlendAfterClamp | DitherFloydSteinberg,
                                   DitherBlendAfterClamp | DitherJarvisJudiceNinke,
                                   DitherBlendBeforeClamp | DitherSimple,
                                   DitherBlendBeforeClamp | DitherFloydSteinberg,
                                   DitherBlendBeforeClamp | DitherJarvisJudiceNinke,
                                   77};

TEST(DIBto16BitEx, BlackAndWhiteCarryNoError) {
    TestHost t;
    std::vector<std::uint32_t> colours(19 * 7);
    // i * 7 % 3 is zero only when i is a multiple of 3, so every third pixel is black and the rest
    // are white, both of them exact levels in every field.
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = (i * 7 % 3) ? 0xFFFFFF : 0;
    std::int32_t reference = colourImage(t, 19, 7, colours);
    ASSERT_EQ(to16(t, reference, m565), 0);
    for (std::int32_t option : allOptions) {
        SCOPED_TRACE(option);
        std::int32_t image = colourImage(t, 19, 7, colours);
        ASSERT_EQ(to16Ex(t, image, option, m565), 0);
        TestHost::Block b = t.block(image), r = t.block(reference);
        EXPECT_TRUE(std::equal(b.pixels(), b.pixels() + b.imageBytes, r.pixels()));
        t.deleteImage(image);
    }
    t.deleteImage(reference);
}

// Diffusion keeps the average: over a flat mid-grey field the mean of the 5-bit levels comes
// within a small fraction of the exact value, which plain rounding misses by a whole step.
TEST(DIBto16BitEx, DiffusionKeepsTheMeanOfAFlatField) {
    TestHost t;
    const int w = 64, h = 64;
    // No masks are given, so the layout is 5-5-5 and the low five bits summed below are the blue
    // field; every option in allOptions, 0 and 77 included, must bring the mean within 1.0 of 123.
    std::vector<std::uint32_t> colours(std::size_t(w) * h, 0x7B7B7B); // 123: 14.96 levels of 31
    for (std::int32_t option : allOptions) {
        SCOPED_TRACE(option);
        std::int32_t image = colourImage(t, w, h, colours);
        ASSERT_EQ(to16Ex(t, image, option), 0);
        TestHost::Block b = t.block(image);
        double sum = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) sum += widen(pixel16(b.pixels(), w, x, y) & 31, 31);
        EXPECT_NEAR(sum / (w * h), 123.0, 1.0);
        t.deleteImage(image);
    }
}

TEST(DIBto16BitEx, FourBitImageIsDiffusedAsItsEightBitForm) {
    TestHost t;
    const std::vector<std::int32_t> palette = {0x000000, 0x808080, 0xFF2040, 0x10E0A0, 0x3355FF, 0xFFFFFF};
    const int w = 13, h = 6;
    // For width 13 the 4-bit stride is 8 bytes and the 8-bit stride 16, so the two buffers hold
    // the same indices at their own row lengths.
    std::vector<std::uint8_t> nibbles(std::size_t(strideOf(w, 4)) * h), bytes(std::size_t(strideOf(w, 8)) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t index = std::uint8_t((x * 3 + y * 5) % 6);
            bytes[std::size_t(y) * strideOf(w, 8) + x] = index;
            // Even x goes in the high nibble and odd x in the low one, so both images carry the
            // same index at each pixel.
            nibbles[std::size_t(y) * strideOf(w, 4) + x / 2] |= std::uint8_t(x & 1 ? index : index << 4);
        }
    for (std::int32_t option : Words{DitherFloydSteinberg, DitherBlendAfterClamp | DitherJarvisJudiceNinke,
                                     DitherBlendBeforeClamp | DitherSimple}) {
        std::int32_t four = t.createImage({w, h, 4, 0, 0, 0, 0, 6}, palette, nibbles);
        std::int32_t eight = t.createImage({w, h, 8, 0, 0, 0, 0, 6}, palette, bytes);
        ASSERT_EQ(to16Ex(t, four, option), 0);
        ASSERT_EQ(to16Ex(t, eight, option), 0);
        EXPECT_EQ(t.block(four), t.block(eight));
        t.deleteImage(four);
        t.deleteImage(eight);
    }
}

TEST(DIBto16Bit, PaletteAndRunLengthSources) {
    TestHost t;
    // RLE8 3 x 2: rows "1 1 2" and "0 2 1"
    const std::vector<std::uint8_t> rle = {2, 1, 1, 2, 0, 0, 1, 0, 1, 2, 1, 1, 0, 1};
    const std::vector<std::int32_t> palette = {0x000000, 0xFF8000, 0x0080FF};
    // The descriptor marks the data as run-length (compression 1) with its byte count; the export
    // must expand it before quantising, and each pixel is checked against its palette colour
    // rounded to 5-5-5.
    std::int32_t image = t.createImage({3, 2, 8, 1, std::int32_t(rle.size())}, palette, rle);
    ASSERT_NE(image, 0);
    ASSERT_EQ(to16(t, image), 0);
    TestHost::Block b = t.block(image);
    const int rows[2][3] = {{1, 1, 2}, {0, 2, 1}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixel16(b.pixels(), 3, x, y), expected555(std::uint32_t(palette[std::size_t(rows[y][x])])));
    t.deleteImage(image);
}

// Every source depth reaches the quantiser as the colours the 24-bit conversion gives it.
TEST(DIBto16Bit, DeepAndPaletteSourcesMatchTheirTwentyFourBitForm) {
    TestHost t;
    const int w = 11, h = 4;
    std::vector<std::uint8_t> deep(std::size_t(strideOf(w, 32)) * h), one(std::size_t(strideOf(w, 1)) * h);
    for (std::size_t i = 0; i < deep.size(); ++i) deep[i] = std::uint8_t(i * 37 + 11);
    for (std::size_t i = 0; i < one.size(); ++i) one[i] = std::uint8_t(i * 89 + 3);
    struct Case {
        const char *what;
        std::function<std::int32_t()> make;
    };
    // Each case is made twice: one copy goes straight to 16 bits, the other to 24 bits first, and
    // both are then converted with the same option and 5-6-5 masks.
    const Case cases[] = {
        {"32 bits",
         [&] {
             return t.createImage({w, h, 32}, {}, deep);
         }},
        {"16 bits 5-5-5",
         [&] {
             // For width 11 the 16-bit stride is (11 * 16 + 31) / 32 * 4 = 24, so the first 24 * h
             // bytes of the 32-bit buffer fill the image.
             return t.createImage({w, h, 16}, {}, std::vector<std::uint8_t>(deep.begin(), deep.begin() + 24 * h));
         }},
        {"16 bits 5-6-5",
         [&] {
             std::int32_t i = colourImage(t, w, h, randomColours(40, std::size_t(w) * h, 13));
             // The return value is not checked here; a failed conversion would leave a 24-bit
             // image and show up as a mismatch later.
             to16(t, i, m565);
             return i;
         }},
        {"1 bit",
         [&] {
             return t.createImage({w, h, 1}, {0x10F0A0, 0xFF0233}, one);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (std::int32_t option :
             Words{-1, DitherNone, DitherFloydSteinberg, DitherBlendBeforeClamp | DitherJarvisJudiceNinke}) {
            std::int32_t direct = c.make(), via24 = c.make();
            ASSERT_EQ(t.call("ts_DIBto24Bit", {integer(via24)}), 0);
            ASSERT_EQ(option < 0 ? to16(t, direct, m565) : to16Ex(t, direct, option, m565), 0);
            ASSERT_EQ(option < 0 ? to16(t, via24, m565) : to16Ex(t, via24, option, m565), 0);
            EXPECT_EQ(t.block(direct), t.block(via24)) << option;
            t.deleteImage(direct);
            t.deleteImage(via24);
        }
    }
}

TEST(DIBto16Bit, NoImage) {
    TestHost t;
    // Handle 0 and a handle never issued both fail with ErrNoImage; clearing first keeps an
    // earlier error from satisfying the check.
    for (std::int32_t value : {0, 999999}) {
        t.clearError();
        EXPECT_EQ(to16(t, value), -1);
        EXPECT_EQ(t.lastError(), tessel::ErrNoImage);
        t.clearError();
        EXPECT_EQ(to16Ex(t, value, DitherFloydSteinberg), -1);
        EXPECT_EQ(t.lastError(), tessel::ErrNoImage);
    }
    // With the image argument omitted the call itself returns the host's missing-argument code
    // instead of the export's -1.
    EXPECT_EQ(t.call("ts_DIBto16Bit", {omitted()}), tshost::HostErrMissing);
    EXPECT_EQ(t.call("ts_DIBto16BitEx", {omitted()}), tshost::HostErrMissing);
}

// The lambda passed to walkAllocations requires each failed attempt to report ErrOutOfMemory and
// leave the block unchanged; the closing EXPECT_NE confirms that a conversion did succeed on the
// same image in the end.
void walkConversion(TestHost &t, std::int32_t image, const std::function<std::int32_t()> &convert) {
    TestHost::Block before = t.block(image);
    walkAllocations(
        t, [&] { return convert() == 0; },
        [&](std::int64_t) {
            EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
            EXPECT_EQ(t.block(image), before);
        });
    EXPECT_NE(t.block(image), before);
}

TEST(DIBto16Bit, AllocationFailures) {
    TestHost t;
    const std::vector<std::uint8_t> rle = {2, 1, 1, 2, 0, 0, 1, 0, 1, 2, 1, 1, 0, 1};
    const std::vector<std::int32_t> palette = {0x000000, 0xFF8000, 0x0080FF};
    struct Case {
        const char *what;
        std::function<std::int32_t()> make;
        std::function<std::int32_t(std::int32_t)> convert;
    };
    // One case per conversion route: plain and diffused, 24 bits and RLE8, one pass and both blend
    // orders, masks and no masks, and the 4- and 32-bit sources.
    const Case cases[] = {
        {"plain 24", [&] { return colourImage(t, 9, 4, randomColours(30, 36, 2)); },
         [&](std::int32_t i) { return to16(t, i, m565); }},
        {"plain RLE8",
         [&] {
             return t.createImage({3, 2, 8, 1, std::int32_t(rle.size())}, palette, rle);
         },
         [&](std::int32_t i) { return to16(t, i); }},
        {"diffused 24", [&] { return colourImage(t, 9, 4, randomColours(30, 36, 2)); },
         [&](std::int32_t i) { return to16Ex(t, i, DitherJarvisJudiceNinke); }},
        {"two passes", [&] { return colourImage(t, 9, 4, randomColours(30, 36, 2)); },
         [&](std::int32_t i) { return to16Ex(t, i, DitherBlendAfterClamp | DitherSimple); }},
        {"two passes, unclamped", [&] { return colourImage(t, 9, 4, randomColours(30, 36, 2)); },
         [&](std::int32_t i) { return to16Ex(t, i, DitherBlendBeforeClamp | DitherFloydSteinberg, m565); }},
        {"diffused RLE8",
         [&] {
             return t.createImage({3, 2, 8, 1, std::int32_t(rle.size())}, palette, rle);
         },
         [&](std::int32_t i) { return to16Ex(t, i, DitherSimple); }},
        {"diffused 4 bits",
         [&] {
             // Five pixels at 4 bits need a 4-byte stride, so 12 bytes fill three rows; at 32 bits
             // below, 5 * 4 * 3 = 60.
             return t.createImage({5, 3, 4}, {0x102030, 0xFFEEDD}, std::vector<std::uint8_t>(12, 0x01));
         },
         [&](std::int32_t i) { return to16Ex(t, i, DitherFloydSteinberg); }},
        {"diffused 32 bits",
         [&] {
             return t.createImage({5, 3, 32}, {}, std::vector<std::uint8_t>(60, 0x5A));
         },
         [&](std::int32_t i) { return to16Ex(t, i, DitherFloydSteinberg); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::int32_t image = c.make();
        ASSERT_NE(image, 0);
        // The same handle is used for every attempt of the walk and deleted only after it ends.
        walkConversion(t, image, [&] { return c.convert(image); });
        t.deleteImage(image);
    }
}

} // namespace

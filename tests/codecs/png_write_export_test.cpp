/*
 * Exercises the ts_DIBtoPNG writer by building images with createImage from seeded pixels and
 * palettes, writing them, and checking each file through Pillow and by reading it back with
 * ts_PNGtoDIB. Every write must leave the source image's block unchanged, including RLE-compressed
 * images. Further tests cover RGB output for 16-, 24- and 32-bit images, interlace and pHYs
 * options, open and missing-image failures, and allocation failures.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "alloc_walk.h"
#include "codec_support.h"
#include "tessel/errors.h"

using namespace testhost;
using namespace codectest;

namespace {

// Deterministic pixels for an image of any depth, bottom row first, padding zero.
std::vector<std::uint8_t> patternPixels(int w, int h, int bits, int colours, unsigned seed) {
    // The stride is padded to 32 bits, and the vector starts zeroed, so padding bytes stay zero
    // because only in-width bytes are written.
    const std::size_t stride = (std::size_t(w) * bits + 31) / 32 * 4;
    std::vector<std::uint8_t> px(stride * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A linear congruential step; the low 8 bits of the seed are dropped before use.
            seed = seed * 1103515245u + 12345u;
            unsigned v = seed >> 8;
            std::uint8_t *row = px.data() + stride * y;
            // One- and four-bit pixels are packed from the most significant bits: for 4 bits, x =
            // 1 gives shift 8 - 4 - 4 = 0, the low nibble.
            if (bits == 1 || bits == 4) {
                int shift = 8 - bits - (x * bits) % 8;
                row[x * bits / 8] |= std::uint8_t((v % colours) << shift);
            } else if (bits == 8) {
                row[x] = std::uint8_t(v % colours);
            } else {
                // For 16, 24 and 32 bits each pixel takes the low bytes of v, least significant
                // first; colours is unused here, so passing 0 never divides by zero.
                for (int b = 0; b < bits / 8; ++b) row[x * bits / 8 + b] = std::uint8_t(v >> (8 * b));
            }
        }
    return px;
}

std::vector<std::int32_t> patternPalette(int n) {
    std::vector<std::int32_t> p;
    // Colours are packed as 0xRRGGBB and masked to 24 bits.
    for (int i = 0; i < n; ++i) p.push_back((i * 0x3B5A17 + 0x102030) & 0xFFFFFF);
    return p;
}

std::int32_t writePngFile(TestHost &t, const std::string &file, std::int32_t handle, Arg interlaced = omitted()) {
    // The interlace argument is omitted unless the caller passes one.
    return t.call("ts_DIBtoPNG", {string(file), integer(handle), interlaced});
}

// The indices of a palette image, rows top first, one byte per pixel.
std::string indicesOf(const TestHost::Block &b) {
    const int w = b.width(), h = b.height(), bits = b.bitCount();
    const std::size_t stride = (std::size_t(w) * bits + 31) / 32 * 4;
    std::string out;
    // Walking y downward turns the bottom-up DIB rows into Pillow's top-first order; only 1-, 4-
    // and 8-bit rows are decoded.
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t *row = b.pixels() + stride * y;
            out += char(bits == 8   ? row[x]
                        : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                    : (row[x / 8] >> (7 - x % 8)) & 1);
        }
    return out;
}

std::string paletteJson(const std::vector<std::int32_t> &palette) {
    std::string s;
    for (std::int32_t c : palette)
        for (int shift : {16, 8, 0}) {
            if (!s.empty()) s += ',';
            s += std::to_string((c >> shift) & 255);
        }
    return s;
}

struct PaletteCase {
    int bits, width, colours;
};

// Palette images are written as palette PNGs that Pillow reads with the same indices and
// colours, and that read back into the same image.
TEST(PngWrite, PaletteImagesOpenInPillowAndRoundTrip) {
    if (!havePillow()) GTEST_SKIP() << "no Pillow";
    // Odd widths such as 19, 7 and 33 vary the row padding, and 5 and 77 colours give palettes
    // shorter than the depth allows.
    const PaletteCase cases[] = {{1, 1, 2}, {1, 19, 2}, {4, 1, 16}, {4, 7, 5}, {8, 3, 256}, {8, 33, 77}};
    std::string dir = scratchDir("png-write-palette");
    TestHost t;
    for (const PaletteCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, width " << c.width);
        std::vector<std::int32_t> palette = patternPalette(c.colours);
        std::int32_t image = t.createImage({c.width, 5, c.bits, 0, 0, 0, 0, c.colours}, palette,
                                           patternPixels(c.width, 5, c.bits, c.colours, unsigned(c.width)));
        ASSERT_NE(image, 0);
        TestHost::Block before = t.block(image);
        std::string file = dir + "/p" + std::to_string(c.bits * 100 + c.width) + ".png";
        ASSERT_EQ(writePngFile(t, file, image), 0);
        EXPECT_EQ(t.block(image), before);
        PillowView v = pillowView(file);
        ASSERT_TRUE(v.ok);
        EXPECT_EQ(v.at("mode"), "\"P\"");
        const std::string colours = std::string("[").append(paletteJson(palette));
        // Only the prefix is compared, so entries after the image's own colours are not checked.
        EXPECT_EQ(v.at("palette").substr(0, colours.size()), colours);
        EXPECT_EQ(v.pixels, indicesOf(before));
        std::int32_t back = load(t, "ts_PNGtoDIB", file);
        // Reading the file back must reproduce the whole block, header and colour table included.
        EXPECT_EQ(t.block(back), before) << "read back differs";
        t.deleteImage(back);
        t.deleteImage(image);
    }
}

// Colour images of 16, 24 and 32 bits become 8-bit RGB files with the 24-bit form's pixels.
TEST(PngWrite, ColourImagesBecomeRgbFiles) {
    if (!havePillow()) GTEST_SKIP() << "no Pillow";
    std::string dir = scratchDir("png-write-colour");
    TestHost t;
    for (int bits : {16, 24, 32}) {
        SCOPED_TRACE(bits);
        std::int32_t image = t.createImage({13, 4, bits}, {}, patternPixels(13, 4, bits, 0, 7u));
        TestHost::Block before = t.block(image);
        std::string file = dir + "/c" + std::to_string(bits) + ".png";
        ASSERT_EQ(writePngFile(t, file, image, integer(0)), 0);
        EXPECT_EQ(t.block(image), before) << "the script's image changed";
        Variable &copy = t.intArray(1);
        // The expected RGB comes from converting a copy to 24 bits, so the source image stays as
        // it was.
        ASSERT_EQ(t.call("ts_CopyDIB", {integer(image), variable(copy)}), 0);
        ASSERT_EQ(t.call("ts_DIBto24Bit", {integer(TestHost::intAt(copy, 0))}), 0);
        std::vector<std::uint8_t> expected = rgbOf(t.block(TestHost::intAt(copy, 0)));
        t.deleteImage(TestHost::intAt(copy, 0));
        PillowView v = pillowView(file);
        ASSERT_TRUE(v.ok);
        EXPECT_EQ(v.at("mode"), "\"RGB\"");
        EXPECT_EQ(v.at("size"), "[13,4]");
        EXPECT_EQ(v.pixels, std::string(expected.begin(), expected.end()));
        t.deleteImage(image);
    }
}

TEST(PngWrite, RleImagesAreWrittenFromTheirExpandedPixels) {
    if (!havePillow()) GTEST_SKIP() << "no Pillow";
    std::string dir = scratchDir("png-write-rle");
    TestHost t;
    for (int bits : {4, 8}) {
        SCOPED_TRACE(bits);
        std::vector<std::uint8_t> px(8 * 6, 0);
        // Runs of five equal indices from 0 to 2 give the RLE encoder something to compress.
        for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i / 5 % 3);
        std::int32_t plain = t.createImage({8, 6, bits}, patternPalette(16), px);
        std::string plainIndices = indicesOf(t.block(plain));
        ASSERT_EQ(t.call("ts_DIBtoRLE", {integer(plain)}), 0);
        TestHost::Block rle = t.block(plain);
        // The image must really be compressed, or the test would only repeat the plain case.
        ASSERT_NE(rle.compression(), 0u);
        std::string file = dir + "/rle.png";
        ASSERT_EQ(writePngFile(t, file, plain), 0);
        // The block stays compressed after the write; the file is written from the expanded
        // indices.
        EXPECT_EQ(t.block(plain), rle) << "the script's image changed";
        PillowView v = pillowView(file);
        ASSERT_TRUE(v.ok);
        EXPECT_EQ(v.at("mode"), "\"P\"");
        EXPECT_EQ(v.pixels, plainIndices);
        t.deleteImage(plain);
    }
}

TEST(PngWrite, InterlaceAndResolution) {
    if (!havePillow()) GTEST_SKIP() << "no Pillow";
    std::string dir = scratchDir("png-write-options");
    TestHost t;
    std::int32_t image = t.createImage({9, 9, 24, 0, 0, 2835, 1181}, {}, patternPixels(9, 9, 24, 0, 3u));
    // Passing 5 for the interlace argument must give an interlaced file.
    ASSERT_EQ(writePngFile(t, dir + "/i.png", image, integer(5)), 0);
    PillowView v = pillowView(dir + "/i.png");
    ASSERT_TRUE(v.ok);
    EXPECT_EQ(v.at("info.interlace"), "1");
    // 2835 and 1181 pixels per metre times 0.0254 give 72.009 and 29.9974 dpi.
    EXPECT_EQ(v.at("info.dpi"), "[72.009,29.9974]");
    std::int32_t back = load(t, "ts_PNGtoDIB", dir + "/i.png");
    // Reading the interlaced file back must restore the image, resolution included.
    EXPECT_EQ(t.block(back), t.block(image));
    t.deleteImage(back);
    t.deleteImage(image);

    // With a vertical resolution of 0 no pHYs chunk is written.
    image = t.createImage({9, 9, 24, 0, 0, 2835, 0}, {}, patternPixels(9, 9, 24, 0, 3u));
    ASSERT_EQ(writePngFile(t, dir + "/n.png", image), 0);
    v = pillowView(dir + "/n.png");
    EXPECT_EQ(v.at("info.interlace"), "");
    EXPECT_EQ(v.at("info.dpi"), "") << "pHYs only when both resolutions are given";
    t.deleteImage(image);
}

TEST(PngWrite, Failures) {
    TestHost t;
    std::int32_t image = t.createImage({2, 2, 24});
    t.clearError();
    EXPECT_EQ(writePngFile(t, "/nonexistent/dir/x.png", image), -1);
    EXPECT_EQ(t.lastError(), tessel::ErrFileOpen);
    t.clearError();
    // Handle 0 names no image and must fail with ErrNoImage.
    EXPECT_EQ(writePngFile(t, scratchDir("png-write-fail") + "/x.png", 0), -1);
    EXPECT_EQ(t.lastError(), tessel::ErrNoImage);
    t.deleteImage(image);
}

TEST(PngWrite, AllocationFailuresAreReportedAndLeaveTheImageAlone) {
    std::string file = scratchDir("png-write-walk") + "/w.png";
    TestHost t;
    std::int32_t rle = t.createImage({8, 4, 8}, patternPalette(4), std::vector<std::uint8_t>(32, 1));
    ASSERT_EQ(t.call("ts_DIBtoRLE", {integer(rle)}), 0);
    // An RLE image, a plain 8-bit palette image and a 32-bit image take different write paths.
    std::int32_t images[] = {t.createImage({8, 4, 8}, patternPalette(4), std::vector<std::uint8_t>(32, 2)),
                             t.createImage({5, 4, 32}), rle};
    for (std::int32_t image : images) {
        TestHost::Block before = t.block(image);
        walkAllocations(
            t, [&] { return writePngFile(t, file, image) == 0; },
            [&](std::int64_t) {
                // Every failed run must report out of memory and leave the image's block exactly
                // as it was.
                EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
                EXPECT_EQ(t.block(image), before);
            });
        t.deleteImage(image);
    }
}

} // namespace

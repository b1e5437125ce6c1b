/*
 * Tests the three GIF writers, ts_DIBtoGIF, ts_DIBtoGIFex and ts_DIBtoGIFAni, by creating images
 * in a TestHost, calling the writer and comparing the written file with one built byte by byte
 * from the plain reference LZW encoder. Decoders written elsewhere (giflib, Pillow and
 * ImageMagick's identify when present) must read the results back to the original indices.
 * WriteFixture holds the host, a scratch directory and a counter that names each output file. Its
 * write helper clears the host error before each call and reads the file back afterwards. A second
 * group reads each corpus GIF with its information record, writes it back with that record and
 * checks that the record and the pixel colours survive.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "alloc_walk.h"
#include "gif_test_support.h"
#include "tessel/errors.h"
#include "tessel/options.h"
#include "testhost.h"

using namespace testhost;
using namespace giftest;

namespace {

// Entry i is i * step kept to 24 bits, so the default step gives greys, for example 0x030303 at
// index 3.
std::vector<std::int32_t> greyPalette(int n, std::int32_t step = 0x010101) {
    std::vector<std::int32_t> p;
    for (int i = 0; i < n; ++i) p.push_back((i * step) & 0xFFFFFF);
    return p;
}

struct WriteFixture : ::testing::Test {
    TestHost t;
    std::string dir = scratchDir("gif_write");
    // Counter for path(): each call returns the next unused name, 0.gif, 1.gif and so on, so files
    // from earlier steps are not reused.
    int files = 0;

    std::string path() { return dir + "/" + std::to_string(files++) + ".gif"; }
    std::int32_t image8(const Picture &p, std::vector<std::int32_t> palette, std::int32_t xres = 0,
                        std::int32_t yres = 0) {
        // Wraps the picture as an 8-bit DIB block (bottom-up, padded rows) together with its
        // palette; xres and yres are passed through so the aspect byte can be tested.
        return t.createImage({p.width, p.height, 8, 0, 0, xres, yres, std::int32_t(palette.size()), 0}, palette,
                             dibBlock(p));
    }
    struct Written {
        std::int32_t ret, error;
        Bytes file;
    };
    // The error is cleared first so that lastError belongs to this call alone. When the output
    // path does not exist (as with "" in the failure tests) the file comes back empty.
    Written write(const char *fn, std::vector<Arg> args, const std::string &out) {
        t.clearError();
        std::int32_t r = t.call(fn, std::move(args));
        return {r, t.lastError(), std::filesystem::exists(out) ? readBytes(out) : Bytes()};
    }
    Written writeEx(std::int32_t image, std::vector<std::int32_t> info, const std::string &out) {
        // Copies the info values into a fresh int array variable, which is passed as the writer's
        // third argument.
        Variable &v = t.intArray(std::int32_t(info.size()));
        for (std::size_t i = 0; i < info.size(); ++i) tshost::ints(v)[i] = info[i];
        return write("ts_DIBtoGIFex", {string(out), integer(image), variable(v)}, out);
    }
    // Every allocation of writing image alone, then as the frames of an animation (frameArgs:
    // the frame list and what follows it), fails in turn: each run fails with ErrOutOfMemory,
    // leaves the image as it was and frees what it made.
    void expectAllocationFailuresFreed(std::int32_t image, const std::vector<Arg> &frameArgs) {
        // Snapshot of the image block; every failed run must leave the block equal to it.
        TestHost::Block before = t.block(image);
        std::string out = path();
        // Pass 0 writes the single image; pass 1 writes an animation with frameArgs, so the
        // allocations of both paths are each made to fail.
        for (int animation = 0; animation < 2; ++animation) {
            std::int32_t ret = 0;
            walkAllocations(
                t,
                [&] {
                    std::vector<Arg> args = {string(out)};
                    args.insert(args.end(), frameArgs.begin(), frameArgs.end());
                    ret = animation ? t.call("ts_DIBtoGIFAni", args)
                                    : t.call("ts_DIBtoGIF", {string(out), integer(image)});
                    // The write callback reports success only for a return of 0; the second
                    // callback checks a run whose allocation failed.
                    return ret == 0;
                },
                [&](std::int64_t) {
                    EXPECT_EQ(ret, -1);
                    EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
                    EXPECT_EQ(t.block(image), before);
                });
        }
    }
};

// The expected single-image file for an 8-bit picture, built from its parts.
Bytes singleFile(const Picture &p, const std::vector<std::int32_t> &palette, int b, bool interlaced = false,
                 std::initializer_list<std::uint8_t> gce = {}, std::uint8_t background = 0, std::uint8_t aspect = 0) {
    // GIF's LZW minimum code size cannot be below 2, so a 2-colour table (b = 1) still codes with
    // m = 2.
    int m = std::max(b, 2);
    Bytes f;
    // GIF89a is expected only when a graphic control extension is present; plain files stay
    // GIF87a.
    const char *sig = gce.size() ? "GIF89a" : "GIF87a";
    f.insert(f.end(), sig, sig + 6);
    // Logical screen: little-endian width and height, then 0xF0 + b - 1, meaning a global table,
    // colour resolution 7 and 2^b entries; b = 2 gives 0xF1.
    f.insert(f.end(), {std::uint8_t(p.width), std::uint8_t(p.width >> 8), std::uint8_t(p.height),
                       std::uint8_t(p.height >> 8), std::uint8_t(0xF0 + b - 1), background, aspect});
    for (int i = 0; i < (1 << b); ++i) {
        // Table entries past the palette's end are expected as black.
        std::int32_t c = i < int(palette.size()) ? palette[std::size_t(i)] : 0;
        f.insert(f.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
    }
    f.insert(f.end(), gce);
    // The image descriptor sits at 0,0 with no local table and has only the interlace bit 0x40;
    // the minimum code size byte follows it.
    f.insert(f.end(), {0x2C, 0, 0, 0, 0, std::uint8_t(p.width), std::uint8_t(p.width >> 8), std::uint8_t(p.height),
                       std::uint8_t(p.height >> 8), std::uint8_t(interlaced ? 0x40 : 0), std::uint8_t(m)});
    Bytes s = referenceStream(p, m, interlaced);
    f.insert(f.end(), s.begin(), s.end());
    f.push_back(0x3B);
    return f;
}

// The 4-colour palette gives b = 2. The third argument 1 asks for interlacing, and giflib must
// still hand back the rows in top-down order.
TEST_F(WriteFixture, SingleImageLayout) {
    Picture p = makePicture(Kind::Random, 9, 7, 2, 4);
    std::vector<std::int32_t> palette = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
    std::int32_t image = image8(p, palette);
    std::string out = path();
    Written w = write("ts_DIBtoGIF", {string(out), integer(image)}, out);
    ASSERT_EQ(w.ret, 0);
    EXPECT_EQ(w.file, singleFile(p, palette, 2));
    Written inter = write("ts_DIBtoGIF", {string(out), integer(image), integer(1)}, out);
    ASSERT_EQ(inter.ret, 0);
    EXPECT_EQ(inter.file, singleFile(p, palette, 2, true));
    GiflibImage g = giflibDecode(inter.file);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.indices, p.rows);
    EXPECT_TRUE(g.interlaced);
}

TEST_F(WriteFixture, TableBitsFollowTheColourCount) {
    struct Case {
        int colours, b;
    } cases[] = {{1, 1}, {2, 1}, {3, 2}, {5, 3}, {9, 4}, {16, 4}, {17, 5}, {100, 7}, {129, 8}, {256, 8}};
    for (const Case &c : cases) {
        Picture p = makePicture(Kind::Stripes, 12, 4, 8);
        // Indices are reduced modulo the colour count so that each one has a palette entry.
        for (auto &v : p.rows) v = std::uint8_t(v % c.colours);
        std::vector<std::int32_t> palette = greyPalette(c.colours, 0x010203);
        std::int32_t image = image8(p, palette);
        std::string out = path();
        Written w = write("ts_DIBtoGIF", {string(out), integer(image)}, out);
        ASSERT_EQ(w.ret, 0);
        EXPECT_EQ(w.file, singleFile(p, palette, c.b)) << c.colours << " colours";
        t.deleteImage(image);
    }
}

TEST_F(WriteFixture, OptionsOfTheInformationRecord) {
    Picture p = makePicture(Kind::Random, 6, 5, 2, 8);
    std::vector<std::int32_t> palette = {0x000000, 0x112233, 0x445566, 0x112233};
    // The resolutions are equal, so every expected file carries aspect byte 49, GIF's code for
    // square pixels, since (49 + 15) / 64 = 1.
    std::int32_t image = image8(p, palette, 2835, 2835);
    std::string out = path();
    // The graphic control bytes are 0x21 0xF9, size 4, flags 1 (transparency), a two-byte delay of
    // 0, the index and a terminator. Palette entries 1 and 3 are equal, so a colour match is
    // expected at index 1 with the top byte of 0x7F112233 ignored. A colour not in the palette
    // still sets the flag, with index 0. A given index is clamped into 0..255.
    struct Case {
        const char *what;
        std::vector<std::int32_t> info;
        Bytes expect;
    } cases[] = {
        {"square pixels", {0}, singleFile(p, palette, 2, false, {}, 0, 49)},
        {"transparent colour found",
         {tessel::GifTransparent, 0x445566},
         singleFile(p, palette, 2, false, {0x21, 0xF9, 4, 1, 0, 0, 2, 0}, 0, 49)},
        {"first of equal colours",
         {tessel::GifTransparent, 0x7F112233},
         singleFile(p, palette, 2, false, {0x21, 0xF9, 4, 1, 0, 0, 1, 0}, 0, 49)},
        {"transparent colour missing",
         {tessel::GifTransparent, 0x999999},
         singleFile(p, palette, 2, false, {0x21, 0xF9, 4, 1, 0, 0, 0, 0}, 0, 49)},
        {"transparent index clamped high",
         {tessel::GifTransparent | tessel::GifTransparentIndex, 300},
         singleFile(p, palette, 2, false, {0x21, 0xF9, 4, 1, 0, 0, 255, 0}, 0, 49)},
        {"transparent index clamped low",
         {tessel::GifTransparent | tessel::GifTransparentIndex, -5},
         singleFile(p, palette, 2, false, {0x21, 0xF9, 4, 1, 0, 0, 0, 0}, 0, 49)},
        {"background colour", {tessel::GifBackground, 0, 0x445566}, singleFile(p, palette, 2, false, {}, 2, 49)},
        {"background index",
         {tessel::GifBackground | tessel::GifBackgroundIndex, 0, 3},
         singleFile(p, palette, 2, false, {}, 3, 49)},
        {"background without its flag",
         {tessel::GifBackgroundIndex, 0, 3},
         singleFile(p, palette, 2, false, {}, 0, 49)},
        {"interlaced", {tessel::GifInterlaced}, singleFile(p, palette, 2, true, {}, 0, 49)},
        {"8 colour bits at least", {tessel::GifMinColourBits, 0, 0, 0, 0, 0, 0, 0, 8}, {}},
    };
    for (Case &c : cases) {
        Written w = writeEx(image, c.info, out);
        ASSERT_EQ(w.ret, 0) << c.what;
        // An empty expectation means the file is checked in parts: packed byte 0xF7 for 256
        // entries, and a length of the 13-byte header, a 768-byte table, a 10-byte descriptor plus
        // the code-size byte, the stream and the trailer.
        if (!c.expect.empty()) {
            EXPECT_EQ(w.file, c.expect) << c.what;
        } else {
            ASSERT_GT(w.file.size(), 13u);
            EXPECT_EQ(w.file[10], 0xF7) << c.what;
            EXPECT_EQ(w.file.size(), 13 + 768 + 11 + referenceStream(p, 8).size() + 1) << c.what;
        }
    }
    // A short info array: the missing elements are 0 (nothing read past its end).
    Written shortInfo = writeEx(image, {tessel::GifTransparent}, out);
    ASSERT_EQ(shortInfo.ret, 0);
    EXPECT_EQ(shortInfo.file, singleFile(p, palette, 2, false, {0x21, 0xF9, 4, 1, 0, 0, 0, 0}, 0, 49));
}

TEST_F(WriteFixture, PlacementDictionaryAndLiteralCoding) {
    Picture p = makePicture(Kind::Dithered, 40, 30, 8);
    std::int32_t image = image8(p, greyPalette(256));
    std::string out = path();
    // Elements 3 and 4 set the logical screen to 100x80, and elements 5 and 6 place the image at
    // 7,9; the image itself stays 40x30.
    Written placed = writeEx(image, {tessel::GifPlaced, 0, 0, 100, 80, 7, 9}, out);
    ASSERT_EQ(placed.ret, 0);
    GiflibImage g = giflibDecode(placed.file);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.left, 7);
    EXPECT_EQ(g.top, 9);
    EXPECT_EQ(placed.file[6] | placed.file[7] << 8, 100);
    EXPECT_EQ(placed.file[8] | placed.file[9] << 8, 80);
    EXPECT_EQ(g.indices, p.rows);
    // The header, the 256-entry table and the descriptor with its code-size byte come before the
    // stream.
    const std::size_t head = 13 + 768 + 11;
    struct Case {
        std::vector<std::int32_t> info;
        Bytes stream;
    } cases[] = {
        {{tessel::GifDictionaryGiven, 0, 0, 0, 0, 0, 0, 600}, referenceStream(p, 8, false, true, 600)},
        {{tessel::GifDictionaryGiven, 0, 0, 0, 0, 0, 0, 4096}, referenceStream(p, 8, false, true, 4096)},
        {{tessel::GifNoCompression}, referenceStream(p, 8, false, false)},
        {{tessel::GifNoCompression | tessel::GifInterlaced}, referenceStream(p, 8, true, false)},
    };
    for (const Case &c : cases) {
        Written w = writeEx(image, c.info, out);
        ASSERT_EQ(w.ret, 0);
        // Only the stream is compared, between the head and the trailer byte; dictionary sizes 600
        // and 4096 and uncompressed coding must match the reference encoder and still decode.
        EXPECT_TRUE(Bytes(w.file.begin() + head, w.file.end() - 1) == c.stream) << std::hex << c.info[0];
        GiflibImage d = giflibDecode(w.file);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.indices, p.rows);
    }
}

TEST_F(WriteFixture, FailuresInTheirOrder) {
    Picture p = makePicture(Kind::Flat, 4, 4, 2);
    std::int32_t image = image8(p, greyPalette(4));
    Variable &info = t.intArray(9);
    // Handle 0 and an unknown handle give ErrNoImage even with an empty name, so the image is
    // checked before the name.
    EXPECT_EQ(write("ts_DIBtoGIF", {string(""), integer(0)}, "").error, tessel::ErrNoImage)
        << "the image is checked first";
    EXPECT_EQ(write("ts_DIBtoGIF", {string(""), integer(12345)}, "").error, tessel::ErrNoImage);
    EXPECT_EQ(write("ts_DIBtoGIF", {string(""), integer(image)}, "").error, tessel::ErrNoFileName);
    // A directory cannot be opened as a file, while /dev/full opens but every write fails, which
    // must come back as ErrFileWrite from both forms.
    EXPECT_EQ(write("ts_DIBtoGIF", {string(dir), integer(image)}, "").error, tessel::ErrFileOpen);
    EXPECT_EQ(write("ts_DIBtoGIF", {string("/dev/full"), integer(image)}, "").error, tessel::ErrFileWrite);
    EXPECT_EQ(write("ts_DIBtoGIFex", {string("/dev/full"), integer(image), variable(info)}, "").error,
              tessel::ErrFileWrite);
    Variable &text = t.bytes(36);
    // A byte variable where the int info array belongs gives the call's return 6 rather than -1.
    EXPECT_EQ(t.call("ts_DIBtoGIFex", {string(path()), integer(image), variable(text)}), 6);
    // A missing file name is rejected by the host itself, which returns its own missing-argument
    // code.
    EXPECT_EQ(t.call("ts_DIBtoGIF", {omitted(), integer(image)}), tshost::HostErrMissing);
}

TEST_F(WriteFixture, TheScriptsImageNeverChanges) {
    Picture p = makePicture(Kind::Random, 33, 17, 8);
    std::int32_t image = image8(p, greyPalette(256));
    // The block is compared byte for byte after both a successful interlaced write and a failed
    // one.
    TestHost::Block before = t.block(image);
    std::string out = path();
    ASSERT_EQ(write("ts_DIBtoGIF", {string(out), integer(image), integer(1)}, out).ret, 0);
    ASSERT_EQ(write("ts_DIBtoGIF", {string("/dev/full"), integer(image)}, "").ret, -1);
    EXPECT_EQ(t.block(image), before);
}

// The colour of every pixel of a decoded GIF image.
std::vector<std::uint32_t> decodedColours(const GiflibImage &g) {
    std::vector<std::uint32_t> out;
    // An index past the table becomes 0xFFFFFFFF, which no 24-bit colour equals, so the comparison
    // fails visibly.
    for (std::uint8_t i : g.indices) out.push_back(i < g.colours.size() ? g.colours[i] : 0xFFFFFFFFu);
    return out;
}

// A 24-bit image whose pixel k has colour colourOf(k); returns the colours top-down too.
std::int32_t image24(TestHost &t, std::int32_t w, std::int32_t h, std::uint32_t (*colourOf)(std::int32_t),
                     std::vector<std::uint32_t> *colours) {
    // Rows are 3 bytes per pixel rounded up to 4 bytes, stored bottom-up in B, G, R order; w = 30
    // gives 90 bytes padded to 92.
    std::size_t stride = (std::size_t(w) * 3 + 3) & ~std::size_t(3);
    Bytes pixels(stride * std::size_t(h));
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            std::uint32_t c = colourOf(y * w + x);
            colours->push_back(c);
            std::uint8_t *px = &pixels[std::size_t(h - 1 - y) * stride + std::size_t(x) * 3];
            px[0] = std::uint8_t(c), px[1] = std::uint8_t(c >> 8), px[2] = std::uint8_t(c >> 16);
        }
    return t.createImage({w, h, 24, 0, 0, 0, 0, 0, 0}, {}, pixels);
}

TEST_F(WriteFixture, AnyDepthIsReducedToAPaletteFirst) {
    struct Case {
        const char *what;
        std::uint32_t (*colourOf)(std::int32_t);
        std::uint8_t packed;
        bool exact;
    } cases[] = {
        {"100 colours", [](std::int32_t k) { return std::uint32_t(k % 100) * 0x020301u; }, 0xF6, true},
        {"200 colours", [](std::int32_t k) { return std::uint32_t(k % 200) * 0x010103u; }, 0xF7, true},
        {"many colours", [](std::int32_t k) { return std::uint32_t(k) * 0x0F0D0Bu & 0xFFFFFFu; }, 0xF7, false},
    };
    for (const Case &c : cases) {
        std::vector<std::uint32_t> colours;
        std::int32_t image = image24(t, 40, 30, c.colourOf, &colours);
        TestHost::Block before = t.block(image);
        std::string out = path();
        Written w = write("ts_DIBtoGIF", {string(out), integer(image)}, out);
        ASSERT_EQ(w.ret, 0) << c.what;
        EXPECT_EQ(w.file[10], c.packed) << c.what;
        // The writer must reduce a copy; the 24-bit block stays unchanged.
        EXPECT_EQ(t.block(image), before) << c.what << ": the script's image is not converted";
        GiflibImage g = giflibDecode(w.file);
        ASSERT_TRUE(g.ok) << c.what;
        if (c.exact) {
            EXPECT_TRUE(decodedColours(g) == colours) << c.what;
            if (c.packed == 0xF6) {
                // The 28 entries past the 100 colours must be black.
                for (std::size_t i = 100; i < 128; ++i) EXPECT_EQ(g.colours[i], 0u) << "unused entries are black";
            }
        }
        t.deleteImage(image);
    }
    // 1-bit: b = 1 and m = 2; 4-bit with 16 colours: b = 4; 8-bit stored as RLE8 is expanded.
    Picture p = makePicture(Kind::Random, 13, 6, 1, 5);
    // A 13-pixel 1-bit row takes 2 bytes, padded to 4. Rows are stored bottom-up with the leftmost
    // pixel in the top bit.
    Bytes onebit((13 + 31) / 32 * 4 * 6, 0);
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 13; ++x)
            if (p.at(x, y)) onebit[std::size_t(5 - y) * 4 + std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
    std::int32_t mono = t.createImage({13, 6, 1, 0, 0, 0, 0, 2, 0}, {0x000000, 0xFFFFFF}, onebit);
    std::string out = path();
    Written w1 = write("ts_DIBtoGIF", {string(out), integer(mono)}, out);
    ASSERT_EQ(w1.ret, 0);
    EXPECT_EQ(w1.file[10], 0xF0);
    // Offset 13 + 6 + 10 skips the header, the 2-entry table and the descriptor, which leaves the
    // minimum code size byte.
    EXPECT_EQ(w1.file[13 + 6 + 10], 2) << "minimum code size";
    GiflibImage g1 = giflibDecode(w1.file);
    ASSERT_TRUE(g1.ok);
    std::vector<std::uint32_t> expect1;
    for (std::uint8_t v : p.rows) expect1.push_back(v ? 0xFFFFFFu : 0u);
    EXPECT_TRUE(decodedColours(g1) == expect1);

    Bytes nibbles(8 * 3, 0);
    // Sixteen 4-bit pixels make 8 bytes per row; i * 0x37 varies both nibbles, and 16 palette
    // entries give 0xF3.
    for (std::size_t i = 0; i < nibbles.size(); ++i) nibbles[i] = std::uint8_t(i * 0x37);
    std::int32_t four = t.createImage({16, 3, 4, 0, 0, 0, 0, 16, 0}, greyPalette(16, 0x111111), nibbles);
    Written w4 = write("ts_DIBtoGIF", {string(out), integer(four)}, out);
    ASSERT_EQ(w4.ret, 0);
    EXPECT_EQ(w4.file[10], 0xF3);

    Picture q = makePicture(Kind::Flat, 64, 20, 8);
    std::int32_t rle = image8(q, greyPalette(256));
    // After ts_DIBtoRLE the block has compression 1, so the writer has to expand the RLE8 data
    // itself.
    ASSERT_EQ(t.call("ts_DIBtoRLE", {integer(rle)}), 0);
    ASSERT_EQ(t.block(rle).compression(), 1u);
    Written w8 = write("ts_DIBtoGIF", {string(out), integer(rle)}, out);
    ASSERT_EQ(w8.ret, 0);
    GiflibImage g8 = giflibDecode(w8.file);
    ASSERT_TRUE(g8.ok);
    EXPECT_EQ(g8.indices, q.rows);
    EXPECT_EQ(t.block(rle).compression(), 1u) << "the script's image stays compressed";
    // 8 colour bits at least: a 2-colour image gets a 256-entry table.
    Written wide = writeEx(mono, {tessel::GifMinColourBits, 0, 0, 0, 0, 0, 0, 0, 8}, out);
    ASSERT_EQ(wide.ret, 0);
    EXPECT_EQ(wide.file[10], 0xF7);
    // Frames of several depths in one animation.
    std::vector<std::uint32_t> colours;
    std::int32_t deep = image24(
        t, 30, 7, [](std::int32_t k) { return std::uint32_t(k % 50) * 0x030201u; }, &colours);
    // Frames of 1, 24, 4 and RLE 8 bits with frame count 4 and 3 as the last argument.
    Variable &handles = t.ints({mono, deep, four, rle});
    Written ani = write("ts_DIBtoGIFAni", {string(out), variable(handles), integer(4), integer(3)}, out);
    ASSERT_EQ(ani.ret, 0);
    GiflibImage f0 = giflibDecode(ani.file, 0), f1 = giflibDecode(ani.file, 1), f3 = giflibDecode(ani.file, 3);
    ASSERT_TRUE(f0.ok && f1.ok && f3.ok);
    EXPECT_EQ(f0.frames, 4);
    EXPECT_TRUE(decodedColours(f0) == expect1);
    EXPECT_TRUE(decodedColours(f1) == colours);
    EXPECT_EQ(f3.indices, q.rows);
    // The screen is the largest frame width and height, here both from the 64x20 RLE frame.
    EXPECT_EQ(ani.file[6] | ani.file[7] << 8, 64);
    EXPECT_EQ(ani.file[8] | ani.file[9] << 8, 20);
}

TEST_F(WriteFixture, ReductionFailuresAreReportedAndFreed) {
    std::vector<std::uint32_t> colours;
    std::int32_t image = image24(
        t, 50, 40, [](std::int32_t k) { return std::uint32_t(k) * 0x0F0D0Bu & 0xFFFFFFu; }, &colours);
    // A one-handle list with no count; the 24-bit image has to be reduced before writing, so the
    // reduction's allocations are also made to fail.
    expectAllocationFailuresFreed(image, {variable(t.ints({image}))});
}

// ---- animations ------------------------------------------------------------------------------

TEST_F(WriteFixture, AnimationLayout) {
    // The 10x4 and 3x12 frames lead to a 10x12 screen, so width and height are each taken as a
    // maximum on their own.
    Picture a = makePicture(Kind::Random, 10, 4, 1, 1), b = makePicture(Kind::Random, 3, 12, 8, 2);
    std::vector<std::int32_t> pa = {0xFF0000, 0x00FF00}, pb = greyPalette(200);
    std::int32_t ia = image8(a, pa), ib = image8(b, pb);
    Variable &handles = t.ints({ia, ib, ia});
    std::string out = path();
    Written w = write("ts_DIBtoGIFAni", {string(out), variable(handles), integer(3), integer(0x10007)}, out);
    ASSERT_EQ(w.ret, 0);
    // No global table (packed 0), background and aspect 0, then the application extension 0x21
    // 0xFF with an 11-byte identifier block.
    Bytes f = {'G', 'I', 'F', '8', '9', 'a', 10, 0, 12, 0, 0, 0, 0, 0x21, 0xFF, 0x0B};
    const char *id = "NETSCAPE2.0";
    f.insert(f.end(), id, id + 11);
    // Sub-block of 3 bytes: id 1, a little-endian loop count of 0, then the terminator. With the
    // frames below, this is the delay 7 and loop count 0 expected from the last argument.
    f.insert(f.end(), {3, 1, 0, 0, 0});
    auto frame = [&](const Picture &p, const std::vector<std::int32_t> &palette, int bits) {
        int m = std::max(bits, 2);
        // Each frame gets a graphic control extension with flags 0 and delay 7, then a descriptor
        // at 0,0 whose 0x80 + bits - 1 gives it a local table of 2^bits entries.
        f.insert(f.end(), {0x21, 0xF9, 4, 0, 7, 0, 0, 0, 0x2C, 0, 0, 0, 0, std::uint8_t(p.width), 0,
                           std::uint8_t(p.height), 0, std::uint8_t(0x80 + bits - 1)});
        for (int i = 0; i < (1 << bits); ++i) {
            std::int32_t c = i < int(palette.size()) ? palette[std::size_t(i)] : 0;
            f.insert(f.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
        }
        f.push_back(std::uint8_t(m));
        Bytes s = referenceStream(p, m);
        f.insert(f.end(), s.begin(), s.end());
    };
    frame(a, pa, 1);
    frame(b, pb, 8);
    frame(a, pa, 1);
    f.push_back(0x3B);
    EXPECT_EQ(w.file, f);
    for (int i = 0; i < 3; ++i) {
        GiflibImage g = giflibDecode(w.file, i);
        ASSERT_TRUE(g.ok) << i;
        EXPECT_EQ(g.frames, 3);
        EXPECT_EQ(g.delay, 7);
        EXPECT_EQ(g.indices, i == 1 ? b.rows : a.rows) << i;
        // Frame b's 200 colours round up to a 256-entry table; a keeps its 2 entries.
        EXPECT_EQ(g.colours.size(), i == 1 ? 256u : 2u);
    }
    // One frame with the defaults: frame count 1, delay 0.
    Written one = write("ts_DIBtoGIFAni", {string(out), variable(handles)}, out);
    ASSERT_EQ(one.ret, 0);
    EXPECT_EQ(one.file[6], 10);
    EXPECT_EQ(one.file[8], 4);
    // The 13-byte header plus the 19-byte loop extension (2 + 1 + 11 + 5) put the graphic control
    // extension at offset 32.
    EXPECT_EQ(Bytes(one.file.begin() + 32, one.file.begin() + 40), (Bytes{0x21, 0xF9, 4, 0, 0, 0, 0, 0}));
}

TEST_F(WriteFixture, AnimationArgumentsAreCheckedBeforeTheFileIsCreated) {
    Picture p = makePicture(Kind::Flat, 4, 4, 2);
    std::int32_t image = image8(p, greyPalette(4));
    Variable &handles = t.ints({image, image});
    Variable &withUnknown = t.ints({image, 777});
    struct Case {
        const char *what;
        std::vector<Arg> args;
        std::int32_t error;
    } cases[] = {
        {"frame count 0", {variable(handles), integer(0)}, tessel::ErrNoFrames},
        {"negative frame count", {variable(handles), integer(-1)}, tessel::ErrNoArgument},
        {"more frames than handles", {variable(handles), integer(3)}, tessel::ErrNoArgument},
        {"unknown handle", {variable(withUnknown), integer(2)}, tessel::ErrNoImage},
    };
    // Each bad argument must return -1 with its own error and leave no output file behind.
    for (Case &c : cases) {
        std::string out = path();
        std::vector<Arg> args = {string(out)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Written w = write("ts_DIBtoGIFAni", args, out);
        EXPECT_EQ(w.ret, -1) << c.what;
        EXPECT_EQ(w.error, c.error) << c.what;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
    }
    EXPECT_EQ(write("ts_DIBtoGIFAni", {string(""), variable(handles)}, "").error, tessel::ErrNoFileName);
    Variable &text = t.bytes(8);
    // A byte variable in place of the handle list gives the call's return 6.
    EXPECT_EQ(t.call("ts_DIBtoGIFAni", {string(path()), variable(text)}), 6);
}

// ---- allocation failures ----------------------------------------------------------------------

TEST_F(WriteFixture, AllocationFailuresAreReportedAndFreed) {
    Picture p = makePicture(Kind::Gradient, 30, 20, 8);
    std::int32_t image = image8(p, greyPalette(256));
    // The same image twice with count 2 puts both animation frames through every allocation
    // failure.
    expectAllocationFailuresFreed(image, {variable(t.ints({image, image})), integer(2)});
}

// ---- decoders no one here wrote ----------------------------------------------------------------

TEST_F(WriteFixture, GiflibPillowAndImageMagickReadWhatWeWrite) {
    Picture p = makePicture(Kind::Dithered, 50, 21, 8);
    // A 256-entry palette stepping 0x010203, so every table entry must come back from giflib with
    // its own colour.
    std::vector<std::int32_t> palette = greyPalette(256, 0x010203);
    std::int32_t image = image8(p, palette);
    std::vector<std::string> singles;
    for (std::vector<std::int32_t> info :
         std::vector<std::vector<std::int32_t>>{{0},
                                                {tessel::GifInterlaced},
                                                {tessel::GifTransparent | tessel::GifTransparentIndex, 7},
                                                {tessel::GifNoCompression},
                                                {tessel::GifDictionaryGiven, 0, 0, 0, 0, 0, 0, 300},
                                                {tessel::GifNoCompression | tessel::GifInterlaced}}) {
        singles.push_back(path());
        ASSERT_EQ(writeEx(image, info, singles.back()).ret, 0);
        GiflibImage g = giflibDecode(readBytes(singles.back()));
        ASSERT_TRUE(g.ok);
        EXPECT_EQ(g.indices, p.rows);
        ASSERT_EQ(g.colours.size(), 256u);
        for (std::size_t i = 0; i < 256; ++i) ASSERT_EQ(g.colours[i], std::uint32_t(palette[i]));
        // Sets with this bit of element 0 expect giflib to report index 7 as transparent.
        if (info[0] & 0x8) {
            EXPECT_EQ(g.transparent, 7);
        }
    }
    // The giflib checks above run first; only the Pillow and identify parts are skipped when
    // Pillow is absent.
    if (!havePillow()) GTEST_SKIP() << "python3 with Pillow is not available";
    ASSERT_TRUE(pillowDecode(singles));
    // Pillow's raw bytes for a palette image are its indices, so they must equal the original
    // rows.
    for (const std::string &f : singles) EXPECT_TRUE(readBytes(f + ".pil") == p.rows) << f;
    if (std::system("command -v identify >/dev/null 2>&1") == 0) {
        for (const std::string &f : singles) {
            // -regard-warnings turns identify's warnings into a failing exit status.
            std::string cmd = "identify -regard-warnings '" + f + "' >/dev/null 2>&1";
            EXPECT_EQ(std::system(cmd.c_str()), 0) << f;
        }
    }
}

TEST_F(WriteFixture, AnimationsDecodeFrameByFrameInPillow) {
    if (!havePillow()) GTEST_SKIP() << "python3 with Pillow is not available";
    Picture a = makePicture(Kind::Random, 17, 9, 3, 1), b = makePicture(Kind::Stripes, 25, 6, 8, 2);
    std::int32_t ia = image8(a, greyPalette(8, 0x203040)), ib = image8(b, greyPalette(256));
    Variable &handles = t.ints({ia, ib});
    std::string out = path();
    ASSERT_EQ(write("ts_DIBtoGIFAni", {string(out), variable(handles), integer(2), integer(25)}, out).ret, 0);
    // The script writes the frame count, the loop count and width * 1000 + height, then each
    // frame's duration. The expectation in milliseconds is 10 times the GIF delay of 25.
    std::string cmd = "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                      "out = open(sys.argv[1] + '.txt', 'w')\nout.write('%d %d %d\\n' % (im.n_frames, im.info['loop'], "
                      "im.size[0] * 1000 + im.size[1]))\n"
                      "for i in range(im.n_frames):\n  im.seek(i)\n  out.write('%d\\n' % im.info['duration'])\"";
    ASSERT_EQ(std::system((cmd + " '" + out + "'").c_str()), 0);
    Bytes text = readBytes(out + ".txt");
    // The screen is 25x9: the wider frame's 25 and the taller frame's 9.
    EXPECT_EQ(std::string(text.begin(), text.end()), "2 0 25009\n250\n250\n");
    if (std::system("command -v identify >/dev/null 2>&1") == 0) {
        std::string id = "identify -regard-warnings '" + out + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(id.c_str()), 0);
    }
}

} // namespace

namespace {

// Loads a GIF with its information record (colours, not indices); handle 0 on failure.
std::int32_t loadWithInfo(TestHost &t, const std::string &path, std::vector<std::int32_t> *info) {
    Variable &result = t.intArray(1);
    Variable &v = t.intArray(9);
    // result[0] receives the new handle and v the 9-element record; any non-zero return gives
    // handle 0.
    if (t.call("ts_GIFtoDIBex", {string(path), variable(result), variable(v)}) != 0) return 0;
    info->assign(tshost::ints(v), tshost::ints(v) + 9);
    return TestHost::intAt(result, 0);
}

// The colour of every pixel, top-down, 0xRRGGBB.
std::vector<std::uint32_t> pixelColours(TestHost &t, std::int32_t handle) {
    TestHost::Block b = t.block(handle);
    std::int32_t w = b.width(), h = b.height(), depth = b.bitCount();
    // Bits per row rounded up to 32, in bytes: depth 4 and width 13 give 52 bits, which is 7 bytes
    // padded to 8.
    std::size_t stride = ((std::size_t(depth) * std::size_t(w) + 31) >> 3) & ~std::size_t(3);
    std::vector<std::uint32_t> out;
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t *row = b.pixels() + std::size_t(h - 1 - y) * stride;
        for (std::int32_t x = 0; x < w; ++x) {
            // In a 4-bit row an even x is the high nibble; in a 1-bit row the leftmost pixel is
            // the top bit.
            unsigned v = depth == 8   ? row[x]
                         : depth == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                      : (row[x / 8] >> (7 - x % 8)) & 1;
            // The palette follows the 40-byte DIB header as 4-byte entries in blue, green, red
            // order.
            const std::uint8_t *q = &b.bytes[40 + 4 * v];
            out.push_back(std::uint32_t(q[2]) << 16 | std::uint32_t(q[1]) << 8 | q[0]);
        }
    }
    return out;
}

TEST(GifWriteRoundTrip, CorpusFilesKeepTheirRecordThroughReadAndWrite) {
    std::string root = TESSEL_TESTDATA_DIR;
    // TESSEL_TESTDATA_DIR may be empty or point nowhere; in that case the test is skipped instead
    // of failed.
    if (root.empty() || !std::filesystem::is_directory(root)) GTEST_SKIP() << "third-party test images are absent";
    TestHost t;
    std::string dir = scratchDir("gif_roundtrip");
    int n = 0, compared = 0;
    for (const auto &e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file() || e.path().extension() != ".gif") continue;
        SCOPED_TRACE(e.path().string());
        std::vector<std::int32_t> info, again;
        std::int32_t image = loadWithInfo(t, e.path().string(), &info);
        // Files the reader refuses are passed over; only files that load are written back.
        if (!image) continue;
        std::string out = dir + "/" + std::to_string(n++) + ".gif";
        // The record read from the original file is written back unchanged.
        Variable &v = t.ints({info[0], info[1], info[2], info[3], info[4], info[5], info[6], info[7], info[8]});
        ASSERT_EQ(t.call("ts_DIBtoGIFex", {string(out), integer(image), variable(v)}), 0);
        std::int32_t back = loadWithInfo(t, out, &again);
        ASSERT_NE(back, 0);
        // Only these bits of element 0 and elements 3 to 6 must match exactly; the colours in
        // elements 1 and 2 are checked only when their flags are set.
        EXPECT_EQ(again[0] & 0x89, info[0] & 0x89) << "placement, transparency, interlacing";
        for (int i : {3, 4, 5, 6}) EXPECT_EQ(again[std::size_t(i)], info[std::size_t(i)]) << "element " << i;
        if (info[0] & 0x8) {
            EXPECT_EQ(again[1], info[1]) << "transparent colour";
        }
        if (info[0] & 0x10) {
            EXPECT_EQ(again[2], info[2]) << "background colour";
        }
        // Pixels are compared as colours, so a written palette in another order would still match.
        EXPECT_TRUE(pixelColours(t, back) == pixelColours(t, image));
        t.deleteImage(image);
        t.deleteImage(back);
        ++compared;
    }
    // More than 20 files must make the full round trip, so an empty corpus or a reader that fails
    // everywhere cannot pass.
    EXPECT_GT(compared, 20);
}

} // namespace

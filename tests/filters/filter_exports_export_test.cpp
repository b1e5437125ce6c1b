/*
 * Drives the filter exports through a TestHost on small images and checks the image block read
 * back afterwards. row24 builds one-row 24-bit images with 0xAB padding, rowWords one-row 16- or
 * 32-bit images, optionally with bit-field masks written straight into the plugin's block, and
 * pixel24, paletteEntry and word decode the block again. The tests cover default and clamped
 * parameters, palette images whose table alone changes, word pixels widened to 8 bits and narrowed
 * back, table and list checks, unknown handles, repaint's matching rules and allocation failure.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "alloc_walk.h"
#include "tessel/errors.h"
#include "testhost.h"

using namespace testhost;

namespace {

// A one-row 24-bit image of the given colours (0x00RRGGBB), padding bytes filled with 0xAB.
std::int32_t row24(TestHost &t, const std::vector<std::uint32_t> &colours) {
    // Rows pad to a multiple of 4 bytes, so 5 pixels take 15 bytes plus 1 of padding; each colour
    // is stored blue, green, red.
    std::int32_t w = std::int32_t(colours.size());
    std::vector<std::uint8_t> px((w * 3 + 3) / 4 * 4, 0xAB);
    for (std::int32_t i = 0; i < w; ++i) {
        px[3 * i] = std::uint8_t(colours[i]);
        px[3 * i + 1] = std::uint8_t(colours[i] >> 8);
        px[3 * i + 2] = std::uint8_t(colours[i] >> 16);
    }
    return t.createImage({w, 1, 24}, {}, px);
}

// Reassembles the stored blue, green, red bytes as 0x00RRGGBB.
std::uint32_t pixel24(const TestHost::Block &b, std::int32_t x) {
    const std::uint8_t *p = b.pixels() + 3 * x;
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

std::uint32_t paletteEntry(const TestHost::Block &b, std::int32_t i) {
    // Entries start right after a 40-byte header, 4 bytes each in blue, green, red order; the
    // fourth byte is not read.
    const std::uint8_t *p = b.bytes.data() + 40 + 4 * i;
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// A one-row image of 16- or 32-bit words, optionally with BI_BITFIELDS masks.
std::int32_t rowWords(TestHost &t, std::int32_t bits, const std::vector<std::uint32_t> &words,
                      const std::vector<std::uint32_t> &masks = {}) {
    std::int32_t w = std::int32_t(words.size());
    // Words are copied in machine byte order into a row padded to a multiple of 4 bytes.
    std::vector<std::uint8_t> px((w * bits / 8 + 3) / 4 * 4, 0);
    for (std::int32_t i = 0; i < w; ++i) std::memcpy(px.data() + i * bits / 8, &words[i], std::size_t(bits / 8));
    if (masks.empty()) return t.createImage({w, 1, bits}, {}, px);
    // Masks travel as the first three "palette" entries of the header part: build via ts_CreateDIB
    // with compression 3, then write the masks into the block's header through a fresh create.
    Variable &header = t.ints({w, 1, bits, 3, 0, 0, 0, 0, 0});
    Variable &pixels = t.bytes(px);
    Variable &result = t.intArray(1);
    // A failed create gives handle 0, which callers can assert against.
    if (t.call("ts_CreateDIB", {variable(header), integer(0), variable(pixels), variable(result)}) != 0) return 0;
    std::int32_t handle = TestHost::intAt(result, 0);
    // tesselTest_dibBlock is looked up by name in the loaded plugin and called with the handle and
    // two null out-pointers; the masks are then written through the returned block at bytes 40 to
    // 51.
    auto *block = const_cast<std::uint8_t *>(
        reinterpret_cast<const std::uint8_t *(*)(std::int32_t, std::uint32_t *, std::uint32_t *)>(
            dlsym(t.plugin, "tesselTest_dibBlock"))(handle, nullptr, nullptr));
    std::memcpy(block + 40, masks.data(), 12);
    return handle;
}

std::uint32_t word(const TestHost::Block &b, std::int32_t bits, std::int32_t x) {
    // v starts at 0, so a 16-bit word fills only its low half.
    std::uint32_t v = 0;
    std::memcpy(&v, b.pixels() + x * bits / 8, std::size_t(bits / 8));
    return v;
}

TEST(ToneFilterKernels, DefaultsLeavePaletteAnd24BitImagesUnchanged) {
    TestHost t;
    std::int32_t rgb = row24(t, {0x102030, 0xFFFFFF, 0x000000, 0x7F807F, 0x123456});
    // A 3 x 2 8-bit image whose every pixel byte is index 1.
    std::int32_t pal = t.createImage({3, 2, 8}, {0x010203, 0xFEFDFC}, std::vector<std::uint8_t>(8, 1));
    for (std::int32_t image : {rgb, pal}) {
        TestHost::Block before = t.block(image);
        for (const char *name : {"ts_ContrastDIB", "ts_GammaDIB", "ts_ShadeDIB", "ts_ToneDIB"}) {
            ASSERT_EQ(t.call(name, {integer(image)}), 0) << name;
            // With no parameters, each of the four tone exports must leave the whole block as it
            // was.
            EXPECT_EQ(t.block(image), before) << name;
        }
        t.deleteImage(image);
    }
}

TEST(ToneFilterKernels, ParametersAreRedGreenBlueAndClamped) {
    TestHost t;
    std::int32_t image = row24(t, {0x808080});
    ASSERT_EQ(t.call("ts_ToneDIB", {integer(image), integer(1000), integer(-1000), integer(5)}), 0);
    TestHost::Block b = t.block(image);
    // Red is pushed to its maximum, green to 0, and blue moves from 0x80 to 0x85, so the arguments
    // act on red, green and blue in that order and results stay within 0..255.
    EXPECT_EQ(pixel24(b, 0), 0xFF0085u);
    EXPECT_EQ(b.pixels()[3], 0xAB) << "row padding is not a pixel";
    ASSERT_EQ(t.call("ts_ContrastDIB", {integer(image), integer(999), omitted(), integer(-999)}), 0);
    // With green omitted it stays 0, red stays at 0xFF and blue goes from 0x85 back to 0x80.
    EXPECT_EQ(pixel24(t.block(image), 0), 0xFF0080u);
    t.deleteImage(image);
}

TEST(ToneFilterKernels, PaletteImagesChangeOnlyTheirColourTable) {
    TestHost t;
    std::vector<std::uint8_t> rle = {2, 1, 0, 0, 2, 0, 0, 1};
    // A 2 x 2 8-bit image with compression 1 over the 8-byte stream and two colours used.
    Variable &header = t.ints({2, 2, 8, 1, std::int32_t(rle.size()), 0, 0, 2, 0});
    Variable &palette = t.ints({0x000000, 0xFF8000});
    Variable &pixels = t.bytes(rle);
    Variable &result = t.intArray(1);
    ASSERT_EQ(t.call("ts_CreateDIB", {variable(header), variable(palette), variable(pixels), variable(result)}), 0);
    std::int32_t image = TestHost::intAt(result, 0);
    TestHost::Block before = t.block(image);
    ASSERT_EQ(t.call("ts_ToneDIB", {integer(image), integer(-255), integer(0), integer(255)}), 0);
    TestHost::Block after = t.block(image);
    // Red -255 and blue 255 turn 0x000000 into 0x0000FF and 0xFF8000 into 0x0080FF with green
    // untouched; the stream, header size and first 40 header bytes must be as before.
    EXPECT_EQ(paletteEntry(after, 0), 0x0000FFu);
    EXPECT_EQ(paletteEntry(after, 1), 0x0080FFu);
    EXPECT_EQ(std::vector<std::uint8_t>(after.pixels(), after.pixels() + after.imageBytes),
              std::vector<std::uint8_t>(before.pixels(), before.pixels() + before.imageBytes));
    EXPECT_EQ(after.headerBytes, before.headerBytes);
    EXPECT_EQ(std::memcmp(after.bytes.data(), before.bytes.data(), 40), 0) << "header unchanged";
    t.deleteImage(image);
}

TEST(ToneFilterKernels, WordPixelsAreWidenedAndNarrowedBack) {
    TestHost t;
    // 5-5-5: every channel value survives identity tables; the top bit is cleared.
    std::vector<std::uint32_t> words;
    // Odd values set the unused top bit, so the expected word is the input with 0x8000 cleared.
    for (std::uint32_t v = 0; v < 32; ++v) words.push_back(v << 10 | (31 - v) << 5 | v | (v & 1) << 15);
    std::int32_t image = rowWords(t, 16, words);
    ASSERT_EQ(t.call("ts_GammaDIB", {integer(image)}), 0);
    TestHost::Block b = t.block(image);
    for (std::uint32_t v = 0; v < 32; ++v) EXPECT_EQ(word(b, 16, std::int32_t(v)), words[v] & 0x7FFF) << v;
    t.deleteImage(image);

    // 5-6-5 bit fields: 6-bit green values survive as well.
    words.clear();
    // v runs over all 64 green values while red and blue reuse v's low 5 bits.
    for (std::uint32_t v = 0; v < 64; ++v) words.push_back((v & 31) << 11 | v << 5 | (31 - (v & 31)));
    image = rowWords(t, 16, words, {0xF800, 0x07E0, 0x001F});
    ASSERT_EQ(t.call("ts_ShadeDIB", {integer(image)}), 0);
    b = t.block(image);
    for (std::uint32_t v = 0; v < 64; ++v) EXPECT_EQ(word(b, 16, std::int32_t(v)), words[v]) << v;
    t.deleteImage(image);

    // 32-bit default layout: the fourth byte is cleared; 31 of 5 bits becomes 255 and back.
    image = rowWords(t, 32, {0xAA123456u});
    ASSERT_EQ(t.call("ts_ToneDIB", {integer(image)}), 0);
    EXPECT_EQ(word(t.block(image), 32, 0), 0x00123456u);
    t.deleteImage(image);
}

TEST(ToneFilterKernels, DegenerateMasksNeverMisbehave) {
    TestHost t;
    // Masks that are empty, lack a channel, overlap or cover a whole word; only the return code 0
    // is checked.
    const std::vector<std::vector<std::uint32_t>> masks = {
        {0, 0, 0}, {0xFFFF0000u, 0, 0xFFFEu}, {0x80000000u, 0x7FFFFFFFu, 1}, {0, 0, 0xFFFFFFFFu}};
    for (const auto &m : masks) {
        std::int32_t image = rowWords(t, 32, {0xDEADBEEFu, 0x01234567u}, m);
        ASSERT_NE(image, 0);
        EXPECT_EQ(t.call("ts_ContrastDIB", {integer(image), integer(50), integer(50), integer(50)}), 0);
        EXPECT_EQ(t.call("ts_GrayDIB", {integer(image), integer(255)}), 0);
        t.deleteImage(image);
    }
}

TEST(TableDIB, TablesAreClampedAndPerChannel) {
    TestHost t;
    std::int32_t image = row24(t, {0x000102});
    Variable &red = t.intArray(300), &green = t.intArray(256), &blue = t.intArray(256);
    for (int v = 0; v < 256; ++v) {
        tshost::ints(red)[v] = v + 300;
        tshost::ints(green)[v] = -v;
        tshost::ints(blue)[v] = 7 * v;
    }
    ASSERT_EQ(t.call("ts_TableDIB", {integer(image), variable(red), variable(green), variable(blue)}), 0);
    // The 300-element red array is accepted. Pixel 0x000102 maps red 0 to 300, clamped to 0xFF,
    // green 1 to -1, clamped to 0, and blue 2 to 14, 0x0E.
    EXPECT_EQ(pixel24(t.block(image), 0), 0xFF000Eu);
    t.deleteImage(image);
}

TEST(TableDIB, ArraysThatAreNotOneDimensional256IntegersReturnSix) {
    TestHost t;
    std::int32_t image = row24(t, {0x123456});
    TestHost::Block before = t.block(image);
    Variable &good = t.intArray(256);
    Variable &short255 = t.intArray(255);
    Variable &twoDim = t.intArray(256, 2);
    Variable &text = t.bytes(2048);
    // A 255-element, a two-dimensional and a byte array each give 6 in either table position, and
    // the image stays unchanged.
    for (Variable *bad : {&short255, &twoDim, &text}) {
        EXPECT_EQ(t.call("ts_TableDIB", {integer(image), variable(good), variable(*bad), variable(good)}), 6);
        EXPECT_EQ(t.call("ts_TableDIB", {integer(image), variable(*bad), variable(good), variable(good)}), 6);
    }
    EXPECT_EQ(t.block(image), before);
    t.deleteImage(image);
}

TEST(Filters, UnknownHandlesAreNoImage) {
    TestHost t;
    Variable &table = t.intArray(256);
    Variable &colours = t.ints({0});
    std::int32_t freed = t.createImage({1, 1, 24});
    t.deleteImage(freed);
    // Handle 0, a freed handle and one never made must all give -1 and ErrNoImage from every
    // filter.
    for (std::int32_t handle : {0, freed, 12345}) {
        const std::vector<std::pair<const char *, std::vector<Arg>>> calls = {
            {"ts_ContrastDIB", {integer(handle)}},
            {"ts_GammaDIB", {integer(handle)}},
            {"ts_ShadeDIB", {integer(handle)}},
            {"ts_ToneDIB", {integer(handle)}},
            {"ts_TableDIB", {integer(handle), variable(table), variable(table), variable(table)}},
            {"ts_GrayDIB", {integer(handle), integer(255)}},
            {"ts_RepaintDIB", {integer(handle), variable(colours), variable(colours)}},
            {"ts_ReplaceDIB", {integer(handle), integer(2)}},
        };
        for (const auto &[name, args] : calls) {
            t.clearError();
            EXPECT_EQ(t.call(name, args), -1) << name;
            EXPECT_EQ(t.lastError(), tessel::ErrNoImage) << name;
        }
    }
}

TEST(GrayDIBKernels, DocumentedColours) {
    TestHost t;
    const struct {
        std::int32_t strength;
        std::vector<std::uint32_t> in, out;
    } cases[] = {
        {255, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080}, {0x4C4C4C, 0x969696, 0x1D1D1D, 0xFFFFFF, 0x808080}},
        {128, {0xFF0000, 0x00FF00, 0x0000FF}, {0xA52626, 0x4BCA4B, 0x0F0F8E}},
        {999, {0xFF0000}, {0x4C4C4C}},
        {0, {0xFF0000, 0x123456}, {0xFF0000, 0x123456}},
        {-5, {0x123456}, {0x123456}},
    };
    // At 255 red, green and blue become the greys 76, 150 and 29 (0x4C, 0x96, 0x1D), which add to
    // 255 so white and mid grey stay; 128 moves about halfway, red 255 toward 76 giving 0xA5 and 0
    // toward 76 giving 0x26. 999 acts as 255, and 0 or -5 leave colours alone.
    for (const auto &c : cases) {
        std::int32_t image = row24(t, c.in);
        ASSERT_EQ(t.call("ts_GrayDIB", {integer(image), integer(c.strength)}), 0);
        TestHost::Block b = t.block(image);
        for (std::size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(pixel24(b, std::int32_t(i)), c.out[i]) << "strength " << c.strength << " pixel " << i;
        t.deleteImage(image);
    }
}

TEST(GrayDIBKernels, StrengthZeroStillRebuildsWordPixels) {
    TestHost t;
    std::int32_t image = rowWords(t, 16, {0xFFFF});
    // Called without a strength, the 16-bit word 0xFFFF still comes back as 0x7FFF, its unused top
    // bit cleared.
    ASSERT_EQ(t.call("ts_GrayDIB", {integer(image)}), 0);
    EXPECT_EQ(word(t.block(image), 16, 0), 0x7FFFu);
    t.deleteImage(image);
}

struct RepaintRun {
    std::int32_t ret;
    TestHost::Block block;
};

// count is passed on as given, so omitted() reaches the export's default.
RepaintRun repaint(TestHost &t, std::int32_t image, std::vector<std::int32_t> from, std::vector<std::int32_t> to,
                   Arg count) {
    Variable &f = t.intArray(std::int32_t(from.size()));
    Variable &n = t.intArray(std::int32_t(to.size()));
    std::copy(from.begin(), from.end(), tshost::ints(f));
    std::copy(to.begin(), to.end(), tshost::ints(n));
    std::int32_t r = t.call("ts_RepaintDIB", {integer(image), variable(f), variable(n), count});
    return {r, t.block(image)};
}

TEST(RepaintDIBKernels, DefaultCountRepaintsOneColour) {
    TestHost t;
    std::int32_t image = row24(t, {0xFF0000, 0x00FF00, 0xFF0000});
    // An omitted count still applies the single pair given.
    RepaintRun r = repaint(t, image, {0xFF0000}, {0x0000FF}, omitted());
    ASSERT_EQ(r.ret, 0);
    EXPECT_EQ(pixel24(r.block, 0), 0x0000FFu);
    EXPECT_EQ(pixel24(r.block, 1), 0x00FF00u);
    EXPECT_EQ(pixel24(r.block, 2), 0x0000FFu);
    t.deleteImage(image);
}

TEST(RepaintDIBKernels, DuplicateSourcesAndChainsFollowTheFormatsRules) {
    TestHost t;
    const std::int32_t A = 0x112233, B = 0x445566, C = 0x778899;
    // 24-bit: the last pair with a matching source decides; a chain is never followed.
    std::int32_t rgb = row24(t, {std::uint32_t(A), std::uint32_t(B)});
    // Pairs A to B, A to C, B to C: in 24 bits A matches pairs 0 and 1 and the later one, C, is
    // used; B takes C from its own pair.
    RepaintRun r = repaint(t, rgb, {A, A, B}, {B, C, C}, integer(3));
    EXPECT_EQ(pixel24(r.block, 0), std::uint32_t(C));
    EXPECT_EQ(pixel24(r.block, 1), std::uint32_t(C));
    t.deleteImage(rgb);
    // Palette: the first matching pair decides; two entries of one colour both change.
    std::int32_t pal = t.createImage({2, 1, 8, 0, 0, 0, 0, 3, 0}, {A, A, B}, {0, 1, 0, 0});
    // The palette uses the first match instead: both A entries become B, entry 2 (B) becomes C,
    // and pixel indices 0 and 1 stay.
    r = repaint(t, pal, {A, A, B}, {B, C, C}, integer(3));
    EXPECT_EQ(paletteEntry(r.block, 0), std::uint32_t(B));
    EXPECT_EQ(paletteEntry(r.block, 1), std::uint32_t(B));
    EXPECT_EQ(paletteEntry(r.block, 2), std::uint32_t(C));
    EXPECT_EQ(r.block.pixels()[0], 0);
    EXPECT_EQ(r.block.pixels()[1], 1);
    t.deleteImage(pal);
}

TEST(RepaintDIBKernels, WordPixelsCompareWidenedColoursAndKeepUnmatchedBits) {
    TestHost t;
    // 5-5-5: red 31 widens to 255, green 16 to 132; the unmatched pixel keeps its top bit.
    std::int32_t image = rowWords(t, 16, {0x8000 | 31 << 10 | 16 << 5, 0x8000 | 1});
    // Red 31 widens to 255 and green 16 to 132 (16 * 255 / 31 = 131.6, rounded), so the first word
    // matches 0xFF8400 and becomes blue 31, 0x001F, its top bit gone; the second keeps 0x8001.
    RepaintRun r = repaint(t, image, {0xFF8400}, {0x0000FF}, omitted());
    ASSERT_EQ(r.ret, 0);
    EXPECT_EQ(word(r.block, 16, 0), 0x001Fu);
    EXPECT_EQ(word(r.block, 16, 1), 0x8001u);
    t.deleteImage(image);
}

TEST(RepaintDIBKernels, LongListsBehaveAsShortOnes) {
    TestHost t;
    // More pairs than the fast index holds: the same first-/last-match rules hold.
    std::vector<std::int32_t> from(2000), to(2000);
    for (std::int32_t i = 0; i < 2000; ++i)
        from[std::size_t(i)] = i % 1000, to[std::size_t(i)] = 0x010000 * (i % 7) + i;
    std::int32_t rgb = row24(t, {5, 999, 1000});
    // Sources repeat every 1000 pairs: colour 5 matches pairs 5 and 1005 and the later, 1005,
    // wins; 999 matches 999 and 1999; 1000 matches none and stays.
    RepaintRun r = repaint(t, rgb, from, to, integer(2000));
    EXPECT_EQ(pixel24(r.block, 0), std::uint32_t(to[1005]));
    EXPECT_EQ(pixel24(r.block, 1), std::uint32_t(to[1999]));
    EXPECT_EQ(pixel24(r.block, 2), 1000u);
    t.deleteImage(rgb);
}

TEST(RepaintDIBKernels, BadCountsAreRefusedBeforeAnythingChanges) {
    TestHost t;
    std::int32_t image = row24(t, {0xFF0000});
    TestHost::Block before = t.block(image);
    // -1, a count of 3 with only 2 pairs, and 0x40000001 are all refused with -1 and ErrNoArgument
    // with the image untouched; a count of 0 changes nothing and returns 0.
    for (std::int32_t count : {-1, 3, 0x40000001}) {
        t.clearError();
        RepaintRun r = repaint(t, image, {0xFF0000, 1}, {0, 0}, integer(count));
        EXPECT_EQ(r.ret, -1) << count;
        EXPECT_EQ(t.lastError(), tessel::ErrNoArgument) << count;
        EXPECT_EQ(r.block, before);
    }
    RepaintRun r = repaint(t, image, {0xFF0000}, {0}, integer(0));
    EXPECT_EQ(r.ret, 0);
    EXPECT_EQ(r.block, before);
    Variable &text = t.bytes(16);
    Variable &list = t.ints({1});
    // A byte array in either list position returns 6.
    EXPECT_EQ(t.call("ts_RepaintDIB", {integer(image), variable(text), variable(list)}), 6);
    EXPECT_EQ(t.call("ts_RepaintDIB", {integer(image), variable(list), variable(text)}), 6);
    t.deleteImage(image);
}

TEST(RepaintDIBKernels, AllocationFailureLeavesTheImageUnchanged) {
    TestHost t;
    std::int32_t image = row24(t, {0xFF0000, 0x00FF00});
    TestHost::Block before = t.block(image);
    Variable &from = t.ints({0xFF0000, 0x00FF00});
    Variable &to = t.ints({0x0000FF, 0x000001});
    walkAllocations(
        t,
        [&] {
            return t.call("ts_RepaintDIB", {integer(image), variable(from), variable(to), integer(2)}) == 0;
        },
        [&](std::int64_t) {
            EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
            EXPECT_EQ(t.block(image), before);
        });
    // After the walk the first pixel is repainted, so the last run succeeded.
    EXPECT_EQ(pixel24(t.block(image), 0), 0x0000FFu);
    t.deleteImage(image);
}

TEST(ReplaceDIBKernels, SelectorsAreLow16BitsModuloThree) {
    TestHost t;
    const struct {
        std::int32_t r, g, b;
        std::uint32_t out;
    } cases[] = {
        {2, 1, 0, 0x332211}, {1, 1, 1, 0x222222},    {0, 1, 2, 0x112233},
        {3, 4, 5, 0x112233}, {-1, -2, -3, 0x113322}, {0x10002, 0x10001, 0x10000, 0x332211},
    };
    // Pixel 0x112233 has red 0x11, green 0x22, blue 0x33; selector 0 picks red, 1 green, 2 blue,
    // so (2, 1, 0) gives 0x332211. Only the low 16 bits count: -1 is 0xFFFF, 65535 % 3 = 0, -2
    // gives 2 and -3 gives 1, hence 0x113322; 0x10002 reads as 2.
    for (const auto &c : cases) {
        std::int32_t image = row24(t, {0x112233});
        ASSERT_EQ(t.call("ts_ReplaceDIB", {integer(image), integer(c.r), integer(c.g), integer(c.b)}), 0);
        EXPECT_EQ(pixel24(t.block(image), 0), c.out) << c.r << "," << c.g << "," << c.b;
        t.deleteImage(image);
    }
}

TEST(ReplaceDIBKernels, DefaultsRebuildWordPixelsAndKeepPaletteIndices) {
    TestHost t;
    std::int32_t image = rowWords(t, 32, {0xFF000000u | 0x123456});
    ASSERT_EQ(t.call("ts_ReplaceDIB", {integer(image)}), 0);
    // Default selectors rebuild the 32-bit word, dropping its top byte 0xFF.
    EXPECT_EQ(word(t.block(image), 32, 0), 0x123456u);
    t.deleteImage(image);
    std::int32_t pal = t.createImage({2, 1, 4}, {0xFF0000, 0x00FF00}, {0x10, 0, 0, 0});
    ASSERT_EQ(t.call("ts_ReplaceDIB", {integer(pal), integer(2), integer(1), integer(0)}), 0);
    TestHost::Block b = t.block(pal);
    // For a palette image only the table changes: red and blue swap in each entry while the pixel
    // byte 0x10 stays.
    EXPECT_EQ(paletteEntry(b, 0), 0x0000FFu);
    EXPECT_EQ(paletteEntry(b, 1), 0x00FF00u);
    EXPECT_EQ(b.pixels()[0], 0x10);
    t.deleteImage(pal);
}

} // namespace

/*
 * Tests the extended PNG writer ts_DIBtoPNGex and the alpha loader ts_PNGAtoDIB through a
 * TestHost. writeEx puts a flag word and the values after it into a nine-int variable and can pass
 * a comment as the fourth argument. Each written file is then checked by its raw chunks through
 * chunkData, by Pillow's view of it, by pngcheck, or by loading it back and comparing blocks. The
 * alpha tests compare against per-file dumps that pillow_dump.py writes into a scratch directory,
 * and check error codes and that no host blocks are left live. The allocation tests wrap a single
 * call in walkAllocations and check the error each failing run reports.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <ctime>

#include "alloc_walk.h"
#include "codec_support.h"
#include "tessel/errors.h"

using namespace testhost;
using namespace codectest;

namespace {

// The data of the first chunk of a type, or "none".
std::string chunkData(const std::string &png, const char *type) {
    // The scan starts after the 8-byte signature; each chunk is a 4-byte length, a 4-byte type,
    // its data and a 4-byte CRC, so 12 bytes are needed before a chunk can be read and 12 plus the
    // length are skipped.
    for (std::size_t pos = 8; pos + 12 <= png.size();) {
        // The length is big-endian, so bytes 00 00 00 04 give 4.
        std::uint32_t n = std::uint32_t(std::uint8_t(png[pos])) << 24 | std::uint8_t(png[pos + 1]) << 16 |
                          std::uint8_t(png[pos + 2]) << 8 | std::uint8_t(png[pos + 3]);
        // The first chunk of the type wins; substr clips the data if the stated length runs past
        // the end of the string.
        if (png.compare(pos + 4, 4, type) == 0) return png.substr(pos + 8, n);
        pos += 12 + std::size_t(n);
    }
    // "none" stands apart from the empty string an empty chunk returns, so a missing chunk and a
    // zero-length one are told apart.
    return "none";
}

// The options fill the first elements of the nine-int variable in order: the flag word, then the
// values the later tests read as level, filters, gamma, transparent and background. A comment left
// as omitted() reaches the export as an omitted fourth argument.
std::int32_t writeEx(TestHost &t, const std::string &file, std::int32_t image,
                     std::initializer_list<std::int32_t> options, Arg comment = omitted()) {
    Variable &info = t.intArray(9);
    std::int32_t i = 0;
    for (std::int32_t v : options) tshost::ints(info)[i++] = v;
    return t.call("ts_DIBtoPNGex", {string(file), integer(image), variable(info), comment});
}

// A 4 x 4 8-bit image whose header says 8 palette entries; red appears at both index 3 and index 7
// so that colour matching can hit two entries.
std::int32_t paletteImage(TestHost &t) {
    std::vector<std::int32_t> palette = {0x000000, 0x112233, 0x445566, 0xFF0000,
                                         0x778899, 0x00FF00, 0xAABBCC, 0xFF0000};
    std::vector<std::uint8_t> px(4 * 4);
    // Pixel i holds index i % 8, so every palette entry is used twice.
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i % 8);
    return t.createImage({4, 4, 8, 0, 0, 0, 0, 8}, palette, px);
}

// With no extra options the extended writer must produce a file byte for byte equal to the plain
// writer's. Flag 0x80 must match the plain writer's third argument 1.
TEST(PngWriteEx, NoOptionsWriteTheSameFileAsThePlainWriter) {
    std::string dir = scratchDir("pngex-same");
    TestHost t;
    for (std::int32_t image : {paletteImage(t), t.createImage({7, 5, 24, 0, 0, 3780, 3780})}) {
        ASSERT_EQ(t.call("ts_DIBtoPNG", {string(dir + "/plain.png"), integer(image), integer(0)}), 0);
        ASSERT_EQ(writeEx(t, dir + "/ex.png", image, {0}), 0);
        // Both files are overwritten for the second image, so each comparison only covers the
        // current image.
        EXPECT_EQ(slurp(dir + "/plain.png"), slurp(dir + "/ex.png"));
        ASSERT_EQ(t.call("ts_DIBtoPNG", {string(dir + "/plain.png"), integer(image), integer(1)}), 0);
        ASSERT_EQ(writeEx(t, dir + "/ex.png", image, {0x80}), 0);
        EXPECT_EQ(slurp(dir + "/plain.png"), slurp(dir + "/ex.png"));
        t.deleteImage(image);
    }
}

TEST(PngWriteEx, CommentGammaAndTime) {
    if (!havePillow()) GTEST_SKIP() << "no Pillow";
    std::string dir = scratchDir("pngex-text");
    TestHost t;
    std::int32_t image = t.createImage({3, 3, 24});
    // Flags 0x20 (comment) and 0x4 (gamma) with gamma value 45455 in the fourth slot; the comment
    // mixes CR LF pairs with a lone CR.
    ASSERT_EQ(writeEx(t, dir + "/t.png", image, {0x20 | 0x4, 0, 0, 45455}, string("one\r\ntwo\rthree\r\n")), 0);
    PillowView v = pillowView(dir + "/t.png");
    // Pillow sees each CR LF turned into LF while the lone CR between "two" and "three" stays.
    EXPECT_EQ(v.at("info.Comment"), "\"one\\ntwo\\rthree\\n\"");
    EXPECT_EQ(v.at("info.gamma"), "0.45455");
    std::string png = slurp(dir + "/t.png");
    // 45455 is 0xB18F, stored as a big-endian four-byte gAMA value.
    EXPECT_EQ(chunkData(png, "gAMA"), std::string("\x00\x00\xB1\x8F", 4));
    // Without 0x40 the comment goes into tEXt rather than zTXt, and without 0x100 no tIME chunk is
    // written.
    EXPECT_NE(chunkData(png, "tEXt"), "none");
    EXPECT_EQ(chunkData(png, "zTXt"), "none");
    EXPECT_EQ(chunkData(png, "tIME"), "none");

    // The clock is read before the write, so the date in tIME matches the local date unless the
    // day changes during the call.
    std::time_t before = std::time(nullptr);
    ASSERT_EQ(writeEx(t, dir + "/z.png", image, {0x20 | 0x40 | 0x100}, string("packed")), 0);
    png = slurp(dir + "/z.png");
    EXPECT_EQ(chunkData(png, "tEXt"), "none");
    EXPECT_NE(chunkData(png, "zTXt"), "none");
    std::string time = chunkData(png, "tIME");
    // A tIME chunk holds 7 bytes: a two-byte year, then month, day, hour, minute and second; only
    // the date is compared.
    ASSERT_EQ(time.size(), 7u);
    std::tm local{};
    localtime_r(&before, &local);
    // The year is big-endian, so 2 bytes 0x07 0xE8 would read 2024.
    EXPECT_EQ(std::uint8_t(time[0]) << 8 | std::uint8_t(time[1]), local.tm_year + 1900);
    EXPECT_EQ(time[2], local.tm_mon + 1);
    EXPECT_EQ(time[3], local.tm_mday);
    EXPECT_EQ(pillowView(dir + "/z.png").at("info.Comment"), "\"packed\"");

    // A comment held in a script variable is normalised where it lies; a lone CR stays.
    Variable &text = t.bytes(std::vector<std::uint8_t>{'a', '\r', '\n', 'b', '\r', 'c', 0});
    ASSERT_EQ(writeEx(t, dir + "/v.png", image, {0x20}, variable(text)), 0);
    // The script variable's own buffer is rewritten: "a\r\nb\rc" shrinks to "a\nb\rc", and its
    // terminating zero moves up.
    EXPECT_STREQ(reinterpret_cast<const char *>(tshost::bytes(text)), "a\nb\rc");
    EXPECT_EQ(pillowView(dir + "/v.png").at("info.Comment"), "\"a\\nb\\rc\"");
    // Without the comment flag nothing is stored and the text is left as it was.
    Variable &kept = t.bytes(std::vector<std::uint8_t>{'a', '\r', '\n', 0});
    ASSERT_EQ(writeEx(t, dir + "/k.png", image, {0}, variable(kept)), 0);
    EXPECT_STREQ(reinterpret_cast<const char *>(tshost::bytes(kept)), "a\r\n");

    // The comment flag without a comment writes no text chunk.
    ASSERT_EQ(writeEx(t, dir + "/n.png", image, {0x20}), 0);
    // Flag 0x20 with the comment argument omitted must leave out the tEXt chunk.
    EXPECT_EQ(chunkData(slurp(dir + "/n.png"), "tEXt"), "none");
    t.deleteImage(image);
}

// One write of the extras test: which image, the options for writeEx, and the expected tRNS and
// bKGD chunk data or "none".
struct ExtrasCase {
    const char *name;
    bool palette; // the 8-bit palette image, else a 32-bit one
    std::initializer_list<std::int32_t> options;
    std::string trns, bkgd;
};

// Transparency and background of both kinds of image: an index or a colour matched in the
// palette, or a colour written as it is.
TEST(PngWriteEx, TransparencyAndBackground) {
    std::string dir = scratchDir("pngex-extras");
    TestHost t;
    const std::int32_t palette = paletteImage(t), colour = t.createImage({3, 3, 32});
    // For the palette image tRNS holds one alpha byte per entry up to the last transparent one, so
    // index 2 gives FF FF 00. Matching red gives 8 bytes with 00 at 3 and 7. A value matching
    // nothing still writes 8 opaque bytes. With the index flag, a background of 0x105 is expected
    // as index 5. 0x778899 is palette entry 4. For the 32-bit image both chunks hold 16-bit
    // samples whose high bytes are 0, and the index forms write neither chunk.
    const ExtrasCase cases[] = {
        {"index 2", true, {0x8 | 0x20000, 0, 0, 0, 2}, std::string("\xFF\xFF\x00", 3), "none"},
        {"index 8 is past the palette", true, {0x8 | 0x20000, 0, 0, 0, 8}, "none", "none"},
        {"red at 3 and 7", true, {0x8, 0, 0, 0, 0xFF0000}, std::string("\xFF\xFF\xFF\x00\xFF\xFF\xFF\x00", 8), "none"},
        {"no match still writes", true, {0x8, 0, 0, 0, 0x123456}, std::string(8, '\xFF'), "none"},
        {"background index 5", true, {0x10 | 0x10000, 0, 0, 0, 0, 0x105}, "none", "\x05"},
        {"background index past", true, {0x10 | 0x10000, 0, 0, 0, 0, 9}, "none", "none"},
        {"background colour", true, {0x10, 0, 0, 0, 0, 0x778899}, "none", "\x04"},
        {"background missing colour", true, {0x10, 0, 0, 0, 0, 0x010101}, "none", "none"},
        {"colour",
         false,
         {0x8 | 0x10, 0, 0, 0, 0x123456, 0xABCDEF},
         std::string("\0\x12\0\x34\0\x56", 6),
         std::string("\0\xAB\0\xCD\0\xEF", 6)},
        {"index forms write nothing", false, {0x8 | 0x10 | 0x10000 | 0x20000, 0, 0, 0, 1, 1}, "none", "none"},
    };
    for (const ExtrasCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same file, so each check sees only its own write.
        ASSERT_EQ(writeEx(t, dir + "/e.png", c.palette ? palette : colour, c.options), 0);
        std::string png = slurp(dir + "/e.png");
        EXPECT_EQ(chunkData(png, "tRNS"), c.trns);
        EXPECT_EQ(chunkData(png, "bKGD"), c.bkgd);
    }
    t.deleteImage(palette);
    t.deleteImage(colour);
}

// Compression level and row filters change the bytes, never the pixels.
TEST(PngWriteEx, CompressionLevelAndFilters) {
    std::string dir = scratchDir("pngex-zlib");
    TestHost t;
    std::vector<std::uint8_t> px(64 * 64 * 3);
    // i * 7 / 5 gives bytes that vary but repeat, so compression shrinks them a lot while storing
    // does not.
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i * 7 / 5);
    std::int32_t image = t.createImage({64, 64, 24}, {}, px);
    ASSERT_EQ(writeEx(t, dir + "/0.png", image, {0x1 | 0x2, 0x10000, PNG_FILTER_NONE}), 0);
    ASSERT_EQ(writeEx(t, dir + "/9.png", image, {0x1 | 0x2, 9, PNG_ALL_FILTERS}), 0);
    // The stored file must be more than twice the size of the level-9 file.
    EXPECT_GT(slurp(dir + "/0.png").size(), slurp(dir + "/9.png").size() * 2) << "level 0 stores, 9 compresses";
    for (const char *f : {"/0.png", "/9.png"}) {
        // Both files must load back to the exact block of the source image, whatever level and
        // filters were used.
        std::int32_t back = load(t, "ts_PNGtoDIB", dir + f);
        EXPECT_EQ(t.block(back), t.block(image)) << f;
        t.deleteImage(back);
    }
    t.clearError();
    // An invalid level makes the write return -1 with ErrPng.
    EXPECT_EQ(writeEx(t, dir + "/bad.png", image, {0x1, 42}), -1) << "zlib refuses level 42";
    EXPECT_EQ(t.lastError(), tessel::ErrPng);
    t.deleteImage(image);
}

// Every option together, on palette and colour images, gives files pngcheck accepts.
TEST(PngWriteEx, FilesPassPngcheck) {
    if (std::system("command -v pngcheck >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pngcheck";
    std::string dir = scratchDir("pngex-pngcheck");
    TestHost t;
    // Every flag from 0x1 to 0x100 except 0x40; the inner loop adds 0x40 or both index forms in
    // turn, giving six files.
    const std::int32_t all = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x80 | 0x100;
    int n = 0;
    for (std::int32_t image : {paletteImage(t), t.createImage({5, 3, 24, 0, 0, 2835, 2835})})
        for (std::int32_t extra : {0, 0x40, 0x10000 | 0x20000}) {
            std::string file = dir + "/f" + std::to_string(n++) + ".png";
            // Level 9, all filters, gamma 100000, transparent red and background 0x112233, which
            // is palette entry 1.
            ASSERT_EQ(writeEx(t, file, image, {all | extra, 9, PNG_ALL_FILTERS, 100000, 0xFF0000, 0x112233},
                              string("a\r\nb")),
                      0);
            EXPECT_EQ(std::system(("pngcheck -v '" + file + "' >/dev/null 2>&1").c_str()), 0) << file;
        }
}

TEST(PngWriteEx, OptionsMustBeAnIntegerVariable) {
    TestHost t;
    std::int32_t image = t.createImage({2, 2, 24});
    Variable &text = t.bytes(36);
    // A byte variable in place of the integer options makes the call return 6.
    EXPECT_EQ(t.call("ts_DIBtoPNGex", {string(scratchDir("pngex-type") + "/x.png"), integer(image), variable(text)}),
              6);
    t.deleteImage(image);
}

TEST(PngWriteEx, AllocationFailuresAreReportedAndLeaveTheImageAlone) {
    std::string file = scratchDir("pngex-walk") + "/w.png";
    TestHost t;
    std::int32_t image = paletteImage(t);
    TestHost::Block before = t.block(image);
    walkAllocations(
        t,
        [&] {
            // Each run writes a comment and a transparent colour, so the text and tRNS paths are
            // also hit by allocation failures.
            return writeEx(t, file, image, {0x20 | 0x8, 0, 0, 0, 0xFF0000}, string("note")) == 0;
        },
        [&](std::int64_t) {
            EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
            // A failed write must report ErrOutOfMemory and leave the source image's block
            // unchanged.
            EXPECT_EQ(t.block(image), before);
        });
    t.deleteImage(image);
}

// The alpha channel as an 8-bit grey image: Pillow's alpha band, 16-bit samples by their high
// byte, the 256-entry ramp, the resolution from pHYs.
TEST(PngAlpha, MatchesPillowsAlphaBand) {
    if (!havePillow()) GTEST_SKIP() << "no Pillow";
    std::vector<std::string> files;
    // Only PngSuite files whose names hold "4a" (grey with alpha) or "6a" (RGB with alpha) are
    // used, and names starting with x are left out.
    for (const std::string &f : suiteFiles("pngsuite", ".png")) {
        std::string name = fs::path(f).filename().string();
        if (name[0] != 'x' && (name.find("4a") != std::string::npos || name.find("6a") != std::string::npos))
            files.push_back(f);
    }
    if (files.empty()) GTEST_SKIP() << "no test suites";
    std::string dir = scratchDir("png-alpha");
    // The reference script writes one .alpha file per input into dir; each holds one alpha byte
    // per pixel.
    ASSERT_TRUE(runReference("pillow_dump.py", dir, files));
    TestHost t;
    for (const std::string &f : files) {
        SCOPED_TRACE(f);
        const std::string copy = f;
        std::string alpha = slurp(dir + "/" + fs::path(f).filename().string() + ".alpha");
        ASSERT_FALSE(alpha.empty());
        std::int32_t h = load(t, "ts_PNGAtoDIB", copy);
        ASSERT_NE(h, 0) << std::hex << t.lastError();
        TestHost::Block b = t.block(h);
        t.deleteImage(h);
        ASSERT_EQ(b.bitCount(), 8);
        // 1064 is the 40-byte header plus 256 four-byte palette entries.
        ASSERT_EQ(b.headerBytes, 1064u);
        // The palette is a grey ramp, so entry 200 has blue 200 and a reserved byte of 0.
        EXPECT_EQ(b.bytes[40 + 4 * 200], 200);
        EXPECT_EQ(b.bytes[40 + 4 * 200 + 3], 0);
        std::string ours;
        for (std::uint8_t g : rgbOf(b)) ours += char(g);
        std::string expected;
        // Each grey pixel has equal red, green and blue, so each alpha byte from Pillow is
        // repeated three times to match rgbOf.
        for (char a : alpha) expected += std::string(3, a);
        EXPECT_EQ(ours, expected);
    }
    EXPECT_GE(files.size(), 8u);
}

TEST(PngAlpha, FilesWithoutAnAlphaChannel) {
    if (testdataDir().empty()) GTEST_SKIP() << "no test suites";
    TestHost t;
    std::int64_t live = t.liveBlocks();
    // tbbn3p08 and tbrn2c08 carry tRNS chunks, yet they still count as having no alpha channel.
    for (const char *name : {"basn2c08", "basn0g16", "tbbn3p08", "basn3p08", "tbrn2c08"}) {
        SCOPED_TRACE(name);
        t.clearError();
        std::int32_t ret = 0;
        EXPECT_EQ(load(t, "ts_PNGAtoDIB", testdataDir() + "/pngsuite/" + name + ".png", &ret), 0);
        EXPECT_EQ(ret, -1);
        EXPECT_EQ(t.lastError(), tessel::ErrPngNoAlpha);
    }
    std::string broken = scratchDir("png-alpha-broken") + "/b.png";
    std::ofstream(broken, std::ios::binary) << "\x89PNG\r\n\x1A\n broken";
    t.clearError();
    EXPECT_EQ(load(t, "ts_PNGAtoDIB", broken), 0);
    EXPECT_EQ(t.lastError(), tessel::ErrPng);
    // The failed loads must leave as many host blocks live as before the loop.
    EXPECT_EQ(t.liveBlocks(), live);
}

TEST(PngAlpha, AllocationFailuresAreReportedAndFreed) {
    if (testdataDir().empty()) GTEST_SKIP() << "no test suites";
    TestHost t;
    // basi6a16 is an interlaced 16-bit RGBA file, so each allocation failure hits the widest
    // sample path.
    walkLoadAllocations(t, "ts_PNGAtoDIB", testdataDir() + "/pngsuite/basi6a16.png");
}

} // namespace

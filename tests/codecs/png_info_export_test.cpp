/*
 * Tests ts_InfoPNG, which reads a PNG's chunk information into three host int variables. The info
 * variable carries the requested flags in element 0 and gets back the flags found, with gamma,
 * transparent and background values at 3, 4 and 5. The header variable gets nine fields where 0 to
 * 2 are width, height and bit count, 5 and 6 the resolution and 7 the palette size. The palette
 * variable gets 0xRRGGBB entries and is resized by the host when it holds more than 16. Files come
 * from png_fixture, the extended writer and PngSuite, and are checked against Pillow, the reader
 * and the writer's options.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "alloc_walk.h"
#include "codec_support.h"
#include "png_fixture.h"
#include "tessel/errors.h"
#include "tessel/options.h"

using namespace testhost;
using namespace codectest;

namespace {

// The return code, the host's result value and copies of all three variables after a call.
struct Info {
    std::int32_t ret = 0, resultValue = 0;
    std::vector<std::int32_t> info, header, palette;
};

Info query(TestHost &t, const std::string &file, std::int32_t request, std::int32_t paletteElements = 16,
           std::int32_t infoElements = 9, std::int32_t headerElements = 9) {
    Variable &info = t.intArray(infoElements), &header = t.intArray(headerElements),
             &palette = t.intArray(paletteElements);
    // Only element 0 is set before the call; the export reads it as the request and overwrites it
    // with the flags found.
    tshost::ints(info)[0] = request;
    Info r;
    r.ret = t.call("ts_InfoPNG", {string(file), variable(info), variable(header), variable(palette)});
    r.resultValue = t.resultValue();
    r.info.assign(tshost::ints(info), tshost::ints(info) + infoElements);
    r.header.assign(tshost::ints(header), tshost::ints(header) + headerElements);
    // The palette is copied by its count after the call, so it shows any resize.
    r.palette.assign(tshost::ints(palette), tshost::ints(palette) + palette.rec.count);
    return r;
}

TEST(PngInfo, TwoBitGreyAndRgb) {
    std::string dir = scratchDir("pnginfo-basic");
    PngSpec s;
    s.width = 3;
    s.depth = 2;
    // 0x1B packs the 2-bit pixels 0, 1 and 2 with a padding value of 3.
    s.rows = {{0x1B}};
    ASSERT_TRUE(writeFixture(dir + "/g2.png", s));
    TestHost t;
    Info r = query(t, dir + "/g2.png", 0);
    ASSERT_EQ(r.ret, 0);
    // There is no 2-bit bitmap, so a 2-bit file reports 4 bits; its 4 grey entries step by 255 / 3
    // = 85 = 0x55.
    EXPECT_EQ(r.header, (std::vector<std::int32_t>{3, 1, 4, 0, 0, 0, 0, 4, 0}));
    EXPECT_EQ(r.palette, (std::vector<std::int32_t>{0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}));
    // The result value is the number of palette entries, 4 here and 0 for RGB.
    EXPECT_EQ(r.resultValue, 4);

    s.depth = 8;
    s.colourType = PNG_COLOR_TYPE_RGB;
    // Nine bytes are three RGB pixels.
    s.rows = {std::vector<std::uint8_t>(9, 7)};
    s.interlace = PNG_INTERLACE_ADAM7;
    s.physUnit = PNG_RESOLUTION_METER;
    s.physX = 100, s.physY = 200;
    ASSERT_TRUE(writeFixture(dir + "/rgb.png", s));
    r = query(t, dir + "/rgb.png", 0);
    ASSERT_EQ(r.ret, 0);
    // pHYs in pixels per metre comes through as the header resolution, 100 and 200.
    EXPECT_EQ(r.header, (std::vector<std::int32_t>{3, 1, 24, 0, 0, 100, 200, 0, 0}));
    EXPECT_TRUE(r.palette.empty());
    EXPECT_EQ(r.resultValue, 0);
    // Interlacing is reported even though the request was 0.
    EXPECT_EQ(r.info[0], std::int32_t(tessel::PngInterlaced));
}

TEST(PngInfo, PaletteTransparencyByColourAndIndex) {
    std::string dir = scratchDir("pnginfo-trns");
    PngSpec s;
    s.width = 2;
    s.colourType = PNG_COLOR_TYPE_PALETTE;
    s.palette = {{1, 2, 3}, {0x40, 0x50, 0x60}, {7, 8, 9}};
    // Only entry 1 is fully transparent.
    s.trns = {255, 0, 255};
    s.rows = {{0, 1}};
    ASSERT_TRUE(writeFixture(dir + "/p.png", s));
    TestHost t;
    Info r = query(t, dir + "/p.png", tessel::PngTransparent);
    EXPECT_EQ(r.info[0], std::int32_t(tessel::PngTransparent));
    // Without PngTransparentIndex the transparent entry is given as its colour, 0x405060; with it,
    // as its index, 1.
    EXPECT_EQ(r.info[4], 0x405060);
    r = query(t, dir + "/p.png", tessel::PngTransparent | tessel::PngTransparentIndex);
    EXPECT_EQ(r.info[0], std::int32_t(tessel::PngTransparent | tessel::PngTransparentIndex));
    EXPECT_EQ(r.info[4], 1);
    // With alpha 128 no entry is fully transparent, so the flag is cleared and the value is 0.
    s.trns = {255, 128};
    ASSERT_TRUE(writeFixture(dir + "/q.png", s));
    r = query(t, dir + "/q.png", tessel::PngTransparent);
    EXPECT_EQ(r.info[0], 0);
    EXPECT_EQ(r.info[4], 0);
}

// A 16-bit RGB image's tRNS and bKGD colours are reported as its pixels load, by the high byte
// of each sample, so the transparent colour is the one the transparent pixels hold.
TEST(PngInfo, SixteenBitChunkColoursAreThoseOfTheLoadedPixels) {
    std::string dir = scratchDir("pnginfo-16");
    PngSpec s;
    s.width = 2;
    s.depth = 16;
    s.colourType = PNG_COLOR_TYPE_RGB;
    // Two 16-bit RGB pixels: 1234 5678 9ABC, and FE01 00FF 807F.
    s.rows = {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFE, 0x01, 0x00, 0xFF, 0x80, 0x7F}};
    s.hasTrnsColour = true;
    s.trnsColour.red = 0x1234, s.trnsColour.green = 0x5678, s.trnsColour.blue = 0x9ABC;
    s.hasBackground = true;
    s.background.red = 0xA0B1, s.background.green = 0xC2D3, s.background.blue = 0xE4F5;
    ASSERT_TRUE(writeFixture(dir + "/rgb16.png", s));
    TestHost t;
    Info r = query(t, dir + "/rgb16.png", tessel::PngTransparent | tessel::PngBackground);
    ASSERT_EQ(r.ret, 0);
    EXPECT_EQ(r.info[0], std::int32_t(tessel::PngTransparent | tessel::PngBackground));
    // Only the high byte of each sample is kept: 0x1234, 0x5678, 0x9ABC give 0x12569A, and the
    // background gives 0xA0C2E4.
    EXPECT_EQ(r.info[4], 0x12569A);
    EXPECT_EQ(r.info[5], 0xA0C2E4);
    std::int32_t h = load(t, "ts_PNGtoDIB", dir + "/rgb16.png");
    TestHost::Block b = t.block(h);
    t.deleteImage(h);
    ASSERT_EQ(b.bitCount(), 24);
    // Pixels are stored blue, green, red, so reading the bytes little-endian yields 0xRRGGBB; the
    // first pixel equals the reported transparent colour.
    EXPECT_EQ(b.bytes[40] | b.bytes[41] << 8 | b.bytes[42] << 16, 0x12569A); // blue, green, red
    // FE01, 00FF, 807F keep FE, 00 and 80.
    EXPECT_EQ(b.bytes[43] | b.bytes[44] << 8 | b.bytes[45] << 16, 0xFE0080);
}

TEST(PngInfo, PaletteVariableGrowsOnlyAboveSixteenEntries) {
    std::string dir = scratchDir("pnginfo-palette");
    TestHost t;
    for (int n : {16, 256}) {
        PngSpec s;
        s.colourType = PNG_COLOR_TYPE_PALETTE;
        // Entry i is red i, green 255 - i, blue 9, so the last entry is (n - 1) << 16 | (256 - n)
        // << 8 | 9, e.g. 0x0FF009 for n = 16.
        for (int i = 0; i < n; ++i) s.palette.push_back(png_color{png_byte(i), png_byte(255 - i), 9});
        s.rows = {{0}};
        ASSERT_TRUE(writeFixture(dir + "/p.png", s));
        Variable &info = t.intArray(9), &header = t.intArray(9), &palette = t.intArray(16);
        void *before = palette.rec.data;
        ASSERT_EQ(t.call("ts_InfoPNG", {string(dir + "/p.png"), variable(info), variable(header), variable(palette)}),
                  0);
        EXPECT_EQ(palette.rec.count, n);
        // Sixteen entries fit the 16-element variable in place; 256 need a new buffer from the
        // host.
        EXPECT_EQ(palette.rec.data == before, n == 16);
        EXPECT_EQ(tshost::ints(palette)[n - 1], (n - 1) << 16 | (256 - n) << 8 | 9);
        EXPECT_EQ(t.resultValue(), n);

        // Above 16 entries the host is asked to resize even a variable that has room.
        Variable &roomy = t.intArray(300);
        ASSERT_EQ(t.call("ts_InfoPNG", {string(dir + "/p.png"), variable(info), variable(header), variable(roomy)}), 0);
        // With 16 entries the 300-element variable keeps its 1200 bytes; with 256 it is resized to
        // exactly 1024 bytes.
        EXPECT_EQ(roomy.rec.size, n == 16 ? 1200 : 4 * n);
        EXPECT_EQ(roomy.rec.count, n);
    }
}

// A host that cannot enlarge the palette variable still gets the info and header: the call
// reports 0x30001 but returns 0, and the palette variable keeps what it held.
TEST(PngInfo, PaletteVariableThatCannotGrowKeepsInfoAndHeader) {
    std::string dir = scratchDir("pnginfo-nogrow");
    PngSpec s;
    s.colourType = PNG_COLOR_TYPE_PALETTE;
    for (int i = 0; i < 40; ++i) s.palette.push_back(png_color{png_byte(i), 0, 0});
    s.interlace = PNG_INTERLACE_ADAM7;
    s.rows = {{0, 1, 2}};
    s.width = 3;
    ASSERT_TRUE(writeFixture(dir + "/p.png", s));
    TestHost t;
    Variable &info = t.intArray(9), &header = t.intArray(9), &palette = t.intArray(16);
    // The limit of 64 bytes lets the host hold at most 16 entries, less than the 40 the file has.
    palette.limit = 16 * 4;
    tshost::ints(palette)[0] = 12345;
    void *before = palette.rec.data;
    ASSERT_EQ(t.call("ts_InfoPNG", {string(dir + "/p.png"), variable(info), variable(header), variable(palette)}), 0);
    EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
    // Info and header are filled before the palette fails to grow; the header reports 8 bits and
    // 40 entries.
    EXPECT_EQ(tshost::ints(info)[0], std::int32_t(tessel::PngInterlaced));
    EXPECT_EQ(std::vector<std::int32_t>(tshost::ints(header), tshost::ints(header) + 9),
              (std::vector<std::int32_t>{3, 1, 8, 0, 0, 0, 0, 40, 0}));
    EXPECT_EQ(palette.rec.data, before);
    EXPECT_EQ(palette.rec.count, 16);
    EXPECT_EQ(tshost::ints(palette)[0], 12345);
    // The result value stays 0 because no palette was delivered.
    EXPECT_EQ(t.resultValue(), 0);
}

// What the extended writer stores, the query reports, in the same form.
TEST(PngInfo, ReadsBackWhatTheExtendedWriterWrote) {
    std::string dir = scratchDir("pnginfo-roundtrip");
    TestHost t;
    std::int32_t image = t.createImage({4, 4, 8, 0, 0, 0, 0, 4}, {0x000000, 0x102030, 0xFF0000, 0x405060},
                                       std::vector<std::uint8_t>(16, 1));
    // Gamma 45455 in slot 3, transparent index 2 in slot 4, background colour 0x405060 in slot 5.
    Variable &options = t.ints({tessel::PngGamma | tessel::PngTransparent | tessel::PngBackground |
                                    tessel::PngInterlaced | tessel::PngTransparentIndex,
                                0, 0, 45455, 2, 0x405060, 0, 0, 0});
    ASSERT_EQ(t.call("ts_DIBtoPNGex", {string(dir + "/w.png"), integer(image), variable(options)}), 0);
    Info r = query(t, dir + "/w.png",
                   tessel::PngGamma | tessel::PngTransparent | tessel::PngBackground | tessel::PngBackgroundIndex |
                       tessel::PngTransparentIndex);
    EXPECT_EQ(r.info[0],
              std::int32_t(tessel::PngGamma | tessel::PngTransparent | tessel::PngBackground | tessel::PngInterlaced |
                           tessel::PngBackgroundIndex | tessel::PngTransparentIndex));
    EXPECT_EQ(r.info[3], 45455);
    EXPECT_EQ(r.info[4], 2);
    // Asking for the background as an index gives 3, the entry holding 0x405060.
    EXPECT_EQ(r.info[5], 3);
    t.deleteImage(image);
}

// For every PngSuite file the query agrees with Pillow on interlacing, gamma, the presence of
// tRNS and the palette size, with the file on bKGD, and with the reader on the header.
TEST(PngInfo, AgreesWithPillowAndTheReaderOnPngSuite) {
    std::vector<std::string> files;
    for (const std::string &f : suiteFiles("pngsuite", ".png"))
        if (fs::path(f).filename().string()[0] != 'x') files.push_back(f);
    if (files.empty()) GTEST_SKIP() << "no test suites";
    if (!havePillow()) GTEST_SKIP() << "no Pillow";
    std::string dumps = scratchDir("pnginfo-suite");
    ASSERT_TRUE(runReference("pillow_dump.py", dumps, files));
    TestHost t;
    for (const std::string &f : files) {
        std::string name = fs::path(f).filename().string();
        SCOPED_TRACE(name);
        PillowView v = parsePillowDump(dumps + "/" + name + ".dump");
        ASSERT_TRUE(v.ok);
        Info r =
            query(t, f, tessel::PngFilter | tessel::PngGamma | tessel::PngTransparent | tessel::PngBackground, 256);
        ASSERT_EQ(r.ret, 0) << std::hex << t.lastError();
        EXPECT_EQ((r.info[0] & tessel::PngInterlaced) != 0, v.at("info.interlace") == "1");
        if (!v.at("info.gamma").empty())
            EXPECT_EQ(r.info[3], std::int32_t(std::floor(std::stod(v.at("info.gamma")) * 100000 + .5)));
        else
            EXPECT_EQ(r.info[0] & tessel::PngGamma, 0u);
        // Pillow ignores bKGD, so the flag is compared with a search for the chunk name in the raw
        // file.
        EXPECT_EQ((r.info[0] & tessel::PngBackground) != 0, slurp(f).find("bKGD") != std::string::npos)
            << "Pillow ignores bKGD";
        // Only one direction is checked: when Pillow sees no transparency, the query must report
        // none.
        if (v.at("info.transparency").empty()) {
            EXPECT_EQ(r.info[0] & tessel::PngTransparent, 0u);
        }
        if (v.at("mode") == "\"P\"") {
            const std::string p = v.at("palette");
            // Pillow's palette dump lists red, green and blue bytes separated by commas, so commas
            // plus one is three times the entry count.
            EXPECT_EQ(std::size_t(r.header[7]) * 3, std::size_t(std::count(p.begin(), p.end(), ',') + 1));
        }
        std::int32_t h = load(t, "ts_PNGtoDIB", f);
        TestHost::Block b = t.block(h);
        t.deleteImage(h);
        EXPECT_EQ(r.header[2], b.bitCount());
        // Offset 32 of the bitmap header is its colours-used field.
        EXPECT_EQ(r.header[7], headerField(b, 32));
        ASSERT_EQ(std::size_t(r.header[7]), r.palette.size());
        for (int i = 0; i < r.header[7]; ++i)
            EXPECT_EQ(r.palette[i], b.bytes[40 + 4 * i + 2] << 16 | b.bytes[40 + 4 * i + 1] << 8 | b.bytes[40 + 4 * i]);
    }
}

// Short variables are written only as far as they reach.
TEST(PngInfo, ShortVariablesAreNotWrittenPastTheirEnds) {
    if (testdataDir().empty()) GTEST_SKIP() << "no test suites";
    TestHost t;
    // Info gets 2 elements, the header 3 and the palette 300.
    Info r = query(t, testdataDir() + "/pngsuite/basn3p08.png", tessel::PngGamma, 300, 2, 3);
    ASSERT_EQ(r.ret, 0);
    EXPECT_EQ(r.info[0], std::int32_t(tessel::PngGamma));
    // A 3-element header takes only width, height and bit count: 32, 32 and 8.
    EXPECT_EQ(r.header, (std::vector<std::int32_t>{32, 32, 8}));
}

TEST(PngInfo, FailuresLeaveTheVariablesAlone) {
    TestHost t;
    t.clearError();
    Info r = query(t, "/nonexistent/x.png", tessel::PngTransparent);
    EXPECT_EQ(r.ret, -1);
    // The open fails before anything is written, so element 0 still holds the request.
    EXPECT_EQ(r.info[0], std::int32_t(tessel::PngTransparent));
    EXPECT_EQ(t.lastError(), tessel::ErrFileOpen);
}

TEST(PngInfo, AllocationFailuresAreReportedAndFreed) {
    if (testdataDir().empty()) GTEST_SKIP() << "no test suites";
    TestHost t;
    walkAllocations(
        t,
        [&] {
            // tbbn3p08 has both tRNS and bKGD, so both chunk paths run under allocation failures.
            return query(t, testdataDir() + "/pngsuite/tbbn3p08.png", tessel::PngTransparent | tessel::PngBackground)
                       .ret == 0;
        },
        [&](std::int64_t) { EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory); });
}

} // namespace

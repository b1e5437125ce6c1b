/*
 * Exercises the PNG reader exports ts_PNGtoDIB, ts_PNGAtoDIB and ts_InfoPNG through a TestHost,
 * checking the DIB header, colour table, pixel rows and error codes they produce. PngSuite files
 * are compared with Pillow's pixels and with libpng's own palette expansion, and generated
 * fixtures pin down depth widening, gamma, resolution and alpha handling. The chunk helper builds
 * raw chunks with valid CRCs, which asPaletteTwin and the hand-made malformed files depend on.
 * Each failing load is preceded by clearError, so lastError reports only that load, and liveBlocks
 * snapshots show that failures leave no blocks behind.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <fstream>

#include <cmath>
#include <sys/resource.h>

#include "codec_support.h"
#include "png_fixture.h"
#include "tessel/errors.h"

using namespace testhost;
using namespace codectest;

namespace {

// Loads a file and copies out its block; without a handle pointer the image is deleted at once,
// but with one the caller receives the handle and must delete the image itself.
TestHost::Block loadBlock(TestHost &t, const std::string &file, std::int32_t *handle = nullptr) {
    std::int32_t h = load(t, "ts_PNGtoDIB", file);
    TestHost::Block b = t.block(h);
    if (handle)
        *handle = h;
    else
        t.deleteImage(h);
    return b;
}

// The colour table starts right after the 40-byte info header, four bytes per entry; the tests
// read each entry as blue, green, red, reserved. Nothing checks that the block holds 40 + 4 * n
// bytes, so n must not exceed the table size.
std::vector<std::uint8_t> quads(const TestHost::Block &b, int n) {
    return std::vector<std::uint8_t>(b.bytes.begin() + 40, b.bytes.begin() + 40 + 4 * n);
}

// Every valid PngSuite image decodes to Pillow's pixels after the documented mappings; the
// corrupt ones fail with the PNG code and leave nothing behind.
TEST(PngSuite, MatchesPillowAndRefusesCorruptFiles) {
    std::vector<std::string> files = suiteFiles("pngsuite", ".png");
    if (files.empty()) GTEST_SKIP() << "no test suites";
    if (!havePillow()) GTEST_SKIP() << "no Pillow";
    std::string refs = scratchDir("pngsuite-refs");
    // Pillow's results are written to one .ref file per image in refs; every later comparison
    // reads those files, so a failed run stops the test.
    ASSERT_TRUE(runReference("png_reference.py", refs, files));
    TestHost t;
    for (const std::string &file : files) {
        std::string name = fs::path(file).filename().string();
        SCOPED_TRACE(name);
        // Snapshot of the live block count, so a corrupt file that leaks a block is caught.
        std::int64_t live = t.liveBlocks();
        t.clearError();
        std::int32_t ret = 0;
        std::int32_t h = load(t, "ts_PNGtoDIB", file, &ret);
        // PngSuite names starting with 'x' are the corrupt files; each must fail with -1, no
        // handle, the PNG error and no leaked block.
        if (name[0] == 'x') {
            EXPECT_EQ(ret, -1);
            EXPECT_EQ(h, 0);
            EXPECT_EQ(t.lastError(), tessel::ErrPng);
            EXPECT_EQ(t.liveBlocks(), live);
            continue;
        }
        ASSERT_EQ(ret, 0) << std::hex << t.lastError();
        TestHost::Block b = t.block(h);
        t.deleteImage(h);
        std::string ref = slurp(refs + "/" + name + ".ref");
        // A reference that starts with ERROR means Pillow refused a file this reader accepted.
        ASSERT_NE(ref.rfind("ERROR", 0), 0u) << "Pillow cannot read a file we read";
        std::istringstream head(ref);
        int w = 0, hgt = 0;
        head >> w >> hgt;
        ASSERT_EQ(b.width(), w);
        ASSERT_EQ(b.height(), hgt);
        // After the "width height" line come n lower bounds and then n upper bounds, one byte per
        // RGB sample; for a 32 by 32 image n is 3072, so sample i lies within ref[start + i] and
        // ref[start + 3072 + i].
        std::size_t n = std::size_t(w) * hgt * 3, start = ref.find('\n') + 1;
        std::vector<std::uint8_t> ours = rgbOf(b);
        int bad = 0;
        // Reporting stops after five bad samples so one broken image cannot flood the output.
        for (std::size_t i = 0; i < n && bad < 5; ++i) {
            auto lo = std::uint8_t(ref[start + i]), hi = std::uint8_t(ref[start + n + i]);
            if (ours[i] < lo || ours[i] > hi) {
                ADD_FAILURE() << "sample " << i << ": " << int(ours[i]) << " not in " << int(lo) << ".." << int(hi);
                ++bad;
            }
        }
    }
}

// Expected DIB bit count and colour-table entry count for one PngSuite file.
struct DepthCase {
    const char *file;
    int bits, entries;
};

// Colour type and depth decide the DIB depth and the size of the colour table.
TEST(PngRead, DepthsAndTablesFollowTheColourType) {
    if (testdataDir().empty()) GTEST_SKIP() << "no test suites";
    // Two-bit files widen to 4 bits but keep 4 entries, 16-bit grey narrows to 8 bits, and alpha
    // images keep the depth of their colour part. basn3p04 expects 15 entries, so the table size
    // comes from the file's palette and not from the depth.
    const DepthCase cases[] = {
        {"basn0g01", 1, 2},   {"basn0g02", 4, 4},  {"basn0g04", 4, 16},  {"basn0g08", 8, 256},
        {"basn0g16", 8, 256}, {"basn2c08", 24, 0}, {"basn2c16", 24, 0},  {"basn3p01", 1, 2},
        {"basn3p02", 4, 4},   {"basn3p04", 4, 15}, {"basn3p08", 8, 256}, {"basn4a08", 8, 256},
        {"basn4a16", 8, 256}, {"basn6a08", 24, 0}, {"basn6a16", 24, 0},  {"basi0g02", 4, 4},
    };
    TestHost t;
    for (const DepthCase &c : cases) {
        SCOPED_TRACE(c.file);
        TestHost::Block b = loadBlock(t, testdataDir() + "/pngsuite/" + c.file + ".png");
        ASSERT_FALSE(b.bytes.empty());
        EXPECT_EQ(b.bitCount(), c.bits);
        // The header is the 40-byte info header plus four bytes per table entry, which biClrUsed
        // must agree with.
        EXPECT_EQ(b.headerBytes, 40u + 4 * c.entries);
        EXPECT_EQ(headerField(b, 32), c.entries); // biClrUsed
        EXPECT_EQ(b.compression(), 0u);
        // Rows are padded to 32 bits: a 32-pixel 4-bit row takes (128 + 31) / 32 * 4 = 16 bytes.
        EXPECT_EQ(b.imageBytes, (std::uint32_t(b.width()) * c.bits + 31) / 32 * 4 * b.height());
        for (int i = 0; i < c.entries; ++i) EXPECT_EQ(b.bytes[40 + 4 * i + 3], 0) << "reserved byte of entry " << i;
    }
}

// Two- and four-bit grey files use their grey ramp as a palette and keep their grey levels as
// indices; odd widths leave a zero low nibble and zero padding.
TEST(PngRead, TwoBitGreyWidensToFourBitsWithTheRamp) {
    std::string dir = scratchDir("png-twobit");
    TestHost t;
    // Widths 1 to 9 cover every nibble and padding position of a 4-bit row.
    for (std::uint32_t width = 1; width <= 9; ++width) {
        SCOPED_TRACE(width);
        PngSpec s;
        s.width = width;
        s.height = 2;
        s.depth = 2;
        std::vector<std::uint8_t> row((width + 3) / 4, 0);
        // Pixel x gets grey level x % 4, packed most significant bits first: pixels 0 to 3 give
        // 0b00011011.
        for (std::uint32_t x = 0; x < width; ++x) row[x / 4] |= std::uint8_t((x % 4) << (6 - 2 * (x % 4)));
        // The second row is all 0xFF, so every pixel there is level 3.
        s.rows = {row, std::vector<std::uint8_t>(row.size(), 0xFF)};
        std::string file = dir + "/g2.png";
        ASSERT_TRUE(writeFixture(file, s));
        TestHost::Block b = loadBlock(t, file);
        ASSERT_EQ(b.bitCount(), 4);
        // The ramp 0, 85, 170, 255 appears as blue, green, red, reserved quads.
        EXPECT_EQ(quads(b, 4),
                  (std::vector<std::uint8_t>{0, 0, 0, 0, 85, 85, 85, 0, 170, 170, 170, 0, 255, 255, 255, 0}));
        const std::size_t stride = (width * 4 + 31) / 32 * 4;
        // DIB rows are stored bottom-up, so the file's first row is the second stored row.
        const std::uint8_t *top = b.pixels() + stride, *bottom = b.pixels();
        for (std::uint32_t x = 0; x < width; ++x) {
            EXPECT_EQ((top[x / 2] >> (x % 2 ? 0 : 4)) & 15, int(x % 4)) << x;
            EXPECT_EQ((bottom[x / 2] >> (x % 2 ? 0 : 4)) & 15, 3) << x;
        }
        // From byte width / 2 onward only an odd width's last pixel may remain in a high nibble:
        // width 7 leaves pixel 6 (level 2) as 0x20, width 5 leaves pixel 4 (level 0) as 0, and
        // every later byte is zero.
        for (std::size_t i = width / 2; i < stride; ++i) {
            std::uint8_t expect = (width % 2 && i == width / 2) ? std::uint8_t((((width - 1) % 4) << 4)) : 0;
            EXPECT_EQ(top[i], expect) << "byte " << i;
        }
    }
}

// A 2-bit palette image widens to 4 bits but keeps its own three colours, not a grey ramp.
TEST(PngRead, TwoBitPaletteKeepsItsPalette) {
    std::string dir = scratchDir("png-twobit-palette");
    PngSpec s;
    s.width = 5;
    s.depth = 2;
    s.colourType = PNG_COLOR_TYPE_PALETTE;
    s.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    // These bytes hold the indices 0, 1, 2, 0, 1, which repack into the nibbles 0x01, 0x20, 0x10,
    // followed by a zero padding byte.
    s.rows = {{0b00011000, 0b01000000}};
    ASSERT_TRUE(writeFixture(dir + "/p2.png", s));
    TestHost t;
    TestHost::Block b = loadBlock(t, dir + "/p2.png");
    ASSERT_EQ(b.bitCount(), 4);
    EXPECT_EQ(quads(b, 3), (std::vector<std::uint8_t>{30, 20, 10, 0, 60, 50, 40, 0, 90, 80, 70, 0}));
    EXPECT_EQ(b.pixels()[0], 0x01);
    EXPECT_EQ(b.pixels()[1], 0x20);
    EXPECT_EQ(b.pixels()[2], 0x10);
    EXPECT_EQ(b.pixels()[3], 0x00);
}

// A file gamma of 1/2.2 cancels the screen gamma; 1.0 brightens. Palettes and grey ramps are
// corrected instead of samples.
TEST(PngRead, GammaIsAppliedForAScreenGammaOfTwoPointTwo) {
    std::string dir = scratchDir("png-gamma");
    TestHost t;
    // gAMA values are in units of 1/100000, so 45455 is 1/2.2 and 100000 is 1.0.
    for (int gamma : {45455, 100000}) {
        SCOPED_TRACE(gamma);
        PngSpec s;
        s.width = 3;
        s.gammaFixed = gamma;
        s.rows = {{0, 64, 255}};
        ASSERT_TRUE(writeFixture(dir + "/g8.png", s));
        TestHost::Block b = loadBlock(t, dir + "/g8.png");
        // With file gamma 1.0 the level 64 becomes floor(255 * (64/255)^(1/2.2) + 0.5), while a
        // file gamma of 1/2.2 leaves it as 64.
        std::uint8_t mid = gamma == 45455 ? 64 : std::uint8_t(std::floor(255 * std::pow(64 / 255., 1 / 2.2) + .5));
        EXPECT_EQ(b.pixels()[0], 0);
        EXPECT_EQ(b.pixels()[1], mid);
        EXPECT_EQ(b.pixels()[2], 255);
        EXPECT_EQ(quads(b, 256)[4 * 64], 64) << "the ramp of an 8-bit grey image is never corrected";

        // The 4-bit row 0x05, 0xF0 holds levels 0, 5 and 15 for width 3; level 5 is ramp entry 85,
        // and only the colour table carries the correction.
        s.depth = 4;
        s.rows = {{0x05, 0xF0}};
        ASSERT_TRUE(writeFixture(dir + "/g4.png", s));
        b = loadBlock(t, dir + "/g4.png");
        std::uint8_t five = gamma == 45455 ? 85 : std::uint8_t(std::floor(255 * std::pow(85 / 255., 1 / 2.2) + .5));
        EXPECT_EQ(b.pixels()[0], 0x05) << "grey levels stay as indices";
        EXPECT_EQ(quads(b, 16)[4 * 5], five);
        EXPECT_EQ(quads(b, 16)[4 * 15], 255);
    }
}

// The grey recast must give what libpng itself gives for the same file stored as a palette
// image with the grey ramp as its palette (the route libpng 1.2 took internally): the file is
// rewritten with colour type 3 and a PLTE chunk and decoded by libpng, expanding the palette
// with gamma correction for a screen gamma of 2.2; our colour table must give the same colours.
std::string chunk(const char *type, const std::string &data) {
    // A PNG chunk: a big-endian length, the four-letter type, the data, then a big-endian CRC-32
    // taken over the type and data only.
    std::string out(4, '\0');
    std::uint32_t n = std::uint32_t(data.size());
    for (int i = 0; i < 4; ++i) out[i] = char(n >> (24 - 8 * i));
    std::string body = std::string(type, 4) + data;
    std::uint32_t crc = std::uint32_t(crc32(0, reinterpret_cast<const Bytef *>(body.data()), uInt(body.size())));
    out += body;
    for (int i = 0; i < 4; ++i) out += char(crc >> (24 - 8 * i));
    return out;
}

// Copies the signature and every chunk, changes IHDR's colour type byte (offset 9) to 3 and reads
// the depth from offset 8. Before the first IDAT it inserts a PLTE chunk holding the grey ramp,
// and it drops tRNS, bKGD and sBIT, whose grey forms do not suit a palette image. The loop stops
// when fewer than 12 bytes remain, so a trailing fragment is ignored.
std::string asPaletteTwin(const std::string &png) {
    std::string out = png.substr(0, 8);
    int depth = 8;
    bool havePalette = false;
    for (std::size_t pos = 8; pos + 12 <= png.size();) {
        std::uint32_t n = std::uint32_t(std::uint8_t(png[pos])) << 24 | std::uint8_t(png[pos + 1]) << 16 |
                          std::uint8_t(png[pos + 2]) << 8 | std::uint8_t(png[pos + 3]);
        std::string type = png.substr(pos + 4, 4), data = png.substr(pos + 8, n);
        if (type == "IHDR") {
            depth = std::uint8_t(data[8]);
            data[9] = 3;
            out += chunk("IHDR", data);
        } else if (type == "IDAT" && !havePalette) { // PLTE goes after gAMA, before the data
            std::string plte;
            // The ramp step is 255 / (2^depth - 1): 85 for depth 2, 17 for depth 4, so the last
            // entry is always 255.
            for (int i = 0, step = 255 / ((1 << depth) - 1); i < (1 << depth); ++i)
                plte += std::string(3, char(i * step));
            out += chunk("PLTE", plte) + png.substr(pos, 12 + n);
            havePalette = true;
        } else if (type != "tRNS" && type != "bKGD" && type != "sBIT") {
            out += png.substr(pos, 12 + n);
        }
        pos += 12 + n;
    }
    return out;
}

// A palette file decoded by libpng to RGB, with its gamma corrected for a screen gamma of 2.2.
std::vector<std::uint8_t> libpngExpanded(const std::string &path) {
    // Returns empty if the file will not open or if libpng reports an error, which arrives as a
    // longjmp into the setjmp branch.
    std::vector<std::uint8_t> out;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        out.clear();
    } else {
        png_init_io(png, f);
        png_read_info(png, info);
        double gamma = 0;
        // Gamma correction for a 2.2 screen is requested only when the file has a gAMA chunk; the
        // other calls expand the palette to RGB, drop alpha and assemble interlace passes so that
        // the result holds plain top-first RGB rows.
        if (png_get_gAMA(png, info, &gamma)) png_set_gamma(png, 2.2, gamma);
        png_set_palette_to_rgb(png);
        png_set_strip_alpha(png);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        std::size_t rowBytes = png_get_rowbytes(png, info), height = png_get_image_height(png, info);
        out.resize(rowBytes * height);
        for (std::size_t y = 0; y < height; ++y) rows.push_back(out.data() + y * rowBytes);
        png_read_image(png, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return out;
}

TEST(PngRead, PaletteAndGreyRecastColoursMatchLibpngsPaletteRoute) {
    std::vector<std::string> recast, palette;
    for (const std::string &f : suiteFiles("pngsuite", ".png")) {
        std::string name = fs::path(f).filename().string();
        if (name[0] == 'x') continue;
        // The 0g02 and 0g04 names are the 2- and 4-bit grey files that take the grey recast; 3p0
        // matches the palette files of every depth.
        if (name.find("0g02") != std::string::npos || name.find("0g04") != std::string::npos) recast.push_back(f);
        if (name.find("3p0") != std::string::npos) palette.push_back(f);
    }
    if (recast.empty()) GTEST_SKIP() << "no test suites";
    std::string dir = scratchDir("png-recast");
    TestHost t;
    for (const std::string &f : recast) {
        SCOPED_TRACE(f);
        std::string twin = dir + "/twin.png";
        // The twin is decoded by libpng, while this reader decodes the original grey file; both
        // must give the same RGB.
        std::ofstream(twin, std::ios::binary) << asPaletteTwin(slurp(f));
        std::vector<std::uint8_t> expected = libpngExpanded(twin);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(rgbOf(loadBlock(t, f)), expected);
    }
    for (const std::string &f : palette) {
        SCOPED_TRACE(f);
        std::vector<std::uint8_t> expected = libpngExpanded(f);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(rgbOf(loadBlock(t, f)), expected);
    }
    // These minimum counts keep the name filters from passing the test by matching nothing.
    EXPECT_GE(recast.size(), 6u);
    EXPECT_GE(palette.size(), 10u);
}

// Header offsets 24 and 28 are the horizontal and vertical pixels per metre; they are filled only
// when the pHYs unit is the metre and stay 0 for an unknown unit.
TEST(PngRead, ResolutionComesFromPhysInMetresOnly) {
    std::string dir = scratchDir("png-phys");
    TestHost t;
    for (int unit : {PNG_RESOLUTION_METER, PNG_RESOLUTION_UNKNOWN}) {
        PngSpec s;
        s.physUnit = unit;
        s.physX = 2835;
        s.physY = 1234;
        s.rows = {{7}};
        ASSERT_TRUE(writeFixture(dir + "/r.png", s));
        TestHost::Block b = loadBlock(t, dir + "/r.png");
        EXPECT_EQ(headerField(b, 24), unit == PNG_RESOLUTION_METER ? 2835 : 0);
        EXPECT_EQ(headerField(b, 28), unit == PNG_RESOLUTION_METER ? 1234 : 0);
    }
}

// Alpha is dropped without blending, and transparency is ignored.
TEST(PngRead, AlphaAndTransparencyAreDropped) {
    std::string dir = scratchDir("png-alpha");
    PngSpec s;
    s.width = 2;
    s.depth = 16;
    s.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    // Two 16-bit RGBA pixels: the first is fully transparent and still keeps its colour, and each
    // channel keeps only its high byte, giving 0x12, 0x56, 0x9A and 0xFF, 0x80, 0x01.
    s.rows = {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0, 0, 0xFF, 0xFF, 0x80, 0, 0x01, 0x02, 0xFF, 0xFF}};
    ASSERT_TRUE(writeFixture(dir + "/a.png", s));
    TestHost t;
    TestHost::Block b = loadBlock(t, dir + "/a.png");
    ASSERT_EQ(b.bitCount(), 24);
    EXPECT_EQ(rgbOf(b), (std::vector<std::uint8_t>{0x12, 0x56, 0x9A, 0xFF, 0x80, 0x01}));
}

TEST(PngRead, MissingNameMissingFileAndGarbage) {
    TestHost t;
    t.clearError();
    EXPECT_EQ(load(t, "ts_PNGtoDIB", "/nonexistent/x.png"), 0);
    EXPECT_EQ(t.lastError(), tessel::ErrFileOpen);
    std::string dir = scratchDir("png-garbage");
    // A valid signature followed by garbage must fail as a PNG error with -1, not as a file-open
    // error.
    std::ofstream(dir + "/g.png", std::ios::binary) << "\x89PNG\r\n\x1A\n garbage";
    std::int32_t ret = 0;
    EXPECT_EQ(load(t, "ts_PNGtoDIB", dir + "/g.png", &ret), 0);
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(t.lastError(), tessel::ErrPng);
}

// A header promising more than the library will allocate is refused before any allocation.
TEST(PngRead, HugeDimensionsAreRefusedAsOutOfMemory) {
    std::string dir = scratchDir("png-huge");
    std::string ihdr(13, '\0');
    // 32768 by 32768 8-bit RGB would need 3221225472 bytes of pixels, which must be refused with
    // an out-of-memory error and no live block.
    ihdr[0] = 0, ihdr[1] = 0, ihdr[2] = 0x80, ihdr[3] = 0; // width 32768
    ihdr[4] = 0, ihdr[5] = 0, ihdr[6] = 0x80, ihdr[7] = 0; // height 32768
    ihdr[8] = 8, ihdr[9] = 2;
    std::string file = std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", std::string(8, '\0')) +
                       chunk("IEND", "");
    std::ofstream(dir + "/h.png", std::ios::binary) << file;
    TestHost t;
    std::int64_t live = t.liveBlocks();
    t.clearError();
    EXPECT_EQ(load(t, "ts_PNGtoDIB", dir + "/h.png"), 0);
    EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
    EXPECT_EQ(t.liveBlocks(), live);
}

// Chunks the readers never use may claim any length: a file of a few dozen bytes whose text,
// profile or palette-suggestion chunk claims 1.5 GB fails as a truncated file, without libpng
// first taking the claimed memory.
TEST(PngRead, HugeUnusedChunksInTinyFilesCostNothing) {
    std::string dir = scratchDir("png-huge-chunk");
    // IHDR for a 4 by 1, 8-bit RGB image.
    std::string ihdr("\0\0\0\x04\0\0\0\x01\x08\x02\0\0\0", 13);
    TestHost t;
    for (const char *type : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "eXIf"}) {
        SCOPED_TRACE(type);
        // The length field 0x60000000 claims 1610612736 bytes, but only the seven bytes of
        // "Comment" follow, so the chunk is truncated.
        std::string file =
            std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", ihdr) + std::string("\x60\0\0\0", 4) + type + "Comment";
        std::ofstream(dir + "/c.png", std::ios::binary) << file;
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        t.clearError();
        EXPECT_EQ(load(t, "ts_PNGtoDIB", dir + "/c.png"), 0);
        EXPECT_EQ(t.lastError(), tessel::ErrPng);
        t.clearError();
        EXPECT_EQ(load(t, "ts_PNGAtoDIB", dir + "/c.png"), 0);
        EXPECT_EQ(t.lastError(), tessel::ErrPng);
        // ts_InfoPNG takes two nine-element arrays and a sixteen-element array, and it must fail
        // the same way as both loaders.
        Variable &info = t.intArray(9), &header = t.intArray(9), &palette = t.intArray(16);
        EXPECT_EQ(t.call("ts_InfoPNG", {string(dir + "/c.png"), variable(info), variable(header), variable(palette)}),
                  -1);
        EXPECT_EQ(t.lastError(), tessel::ErrPng);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        // ru_maxrss is measured in kilobytes, so peak memory may grow by at most 256 MB across the
        // three calls.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "kilobytes of peak memory taken";
    }
}

TEST(PngRead, AllocationFailuresAreReportedAndFreed) {
    if (testdataDir().empty()) GTEST_SKIP() << "no test suites";
    TestHost t;
    // A palette file, a 2-bit grey file and a 16-bit alpha file, so allocation failures are walked
    // along different decode paths.
    for (const char *name : {"basn3p04", "basi0g02", "basn6a16"}) {
        SCOPED_TRACE(name);
        walkLoadAllocations(t, "ts_PNGtoDIB", testdataDir() + "/pngsuite/" + name + ".png");
    }
}

} // namespace

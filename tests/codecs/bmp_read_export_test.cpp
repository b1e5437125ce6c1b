// The BMP reader through ts_BMPtoDIB, on files built in the test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "alloc_walk.h"
#include "bmp_fixtures.h"
#include "tessel/errors.h"
#include "testhost.h"

using namespace testhost;
using namespace bmptest;

namespace {

// An 8-bit 5 x 3 picture (stride 8) with distinct bytes, padding included.
BmpSpec eightBit(std::uint32_t infoBytes) {
    BmpSpec s;
    s.infoBytes = infoBytes;
    s.width = 5, s.height = 3;
    // A core header stores 3-byte colour entries and a 40-byte info header stores 4-byte ones, so
    // the entry width follows infoBytes while both describe the same 256 greys.
    s.palette = greyPalette(256, infoBytes == 12 ? 3 : 4);
    // Five bytes per row round up to a stride of 8, so 3 rows take 24 bytes. pattern also fills
    // the padding bytes, so a reader that dropped or moved padding would fail the pixel
    // comparison.
    s.pixels = pattern(24);
    return s;
}

// One parameter per info-header size; name becomes the suffix of the instantiated test's name.
struct HeaderCase {
    const char *name;
    std::uint32_t infoBytes;
};

class HeaderForms : public testing::TestWithParam<HeaderCase> {};

// Both info headers read give the same DIB: 40-byte header, 256 RGBQUADs, the rows.
TEST_P(HeaderForms, LoadTheSameDib) {
    TestHost t;
    std::string dir = scratchDir("bmp-header-forms");
    BmpSpec spec = eightBit(GetParam().infoBytes);
    Loaded l = load(t, writeFile(dir, "f.bmp", buildBmp(spec)));
    ASSERT_EQ(l.ret, 0) << std::hex << l.error;
    TestHost::Block b = t.block(l.handle);
    // 1064 = 40-byte info header + 256 entries × 4 bytes, so a 12-byte core header must come out
    // in the 40-byte form with a full 4-byte table.
    ASSERT_EQ(b.headerBytes, 1064u);
    ASSERT_EQ(b.imageBytes, 24u);
    // The DIB's own biSize is 40 whichever header the file had.
    EXPECT_EQ(get32(b.bytes.data()), 40u);
    EXPECT_EQ(b.width(), 5);
    EXPECT_EQ(b.height(), 3);
    EXPECT_EQ(b.bitCount(), 8);
    // The expected table is always the 4-byte form, so the core file's 3-byte entries must arrive
    // widened.
    Bytes quads = greyPalette(256, 4);
    EXPECT_TRUE(std::equal(quads.begin(), quads.end(), b.bytes.begin() + 40));
    EXPECT_TRUE(std::equal(spec.pixels.begin(), spec.pixels.end(), b.pixels()));
    t.deleteImage(l.handle);
}

INSTANTIATE_TEST_SUITE_P(BmpRead, HeaderForms, testing::Values(HeaderCase{"core12", 12}, HeaderCase{"info40", 40}),
                         [](const auto &info) { return std::string(info.param.name); });

// Two 3-byte core entries become 4-byte entries with a zero fourth byte. 48 = 40 + 2 × 4, so a
// 1-bit picture keeps a table of 2 entries, not 256.
TEST(BmpRead, CoreHeaderWidensThreeByteEntries) {
    TestHost t;
    std::string dir = scratchDir("bmp-core");
    BmpSpec s;
    s.infoBytes = 12, s.width = 2, s.height = 1, s.bits = 1;
    s.palette = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    // Two pixels at 1 bit fit in one byte padded to a 4-byte row; 0x80 gives the first pixel index
    // 1.
    s.pixels = {0x80, 0, 0, 0};
    Loaded l = load(t, writeFile(dir, "core1.bmp", buildBmp(s)));
    ASSERT_EQ(l.ret, 0);
    TestHost::Block b = t.block(l.handle);
    ASSERT_EQ(b.headerBytes, 48u);
    const std::uint8_t quads[8] = {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0};
    EXPECT_EQ(std::memcmp(b.bytes.data() + 40, quads, 8), 0);
    EXPECT_EQ(b.pixels()[0], 0x80);
    t.deleteImage(l.handle);
}

// Fields the reader does not need are copied as written: 3 planes, a wrong biSizeImage and a
// negative resolution all load.
TEST(BmpRead, HeaderFieldsAreKeptAsTheFileHasThem) {
    TestHost t;
    std::string dir = scratchDir("bmp-fields");
    BmpSpec s = eightBit(40);
    s.planes = 3, s.sizeImage = 12345, s.xRes = -5, s.yRes = 77, s.clrUsed = 0;
    Loaded l = load(t, writeFile(dir, "f.bmp", buildBmp(s)));
    ASSERT_EQ(l.ret, 0);
    TestHost::Block b = t.block(l.handle);
    EXPECT_EQ(b.bytes[12], 3);                     // planes
    EXPECT_EQ(get32(b.bytes.data() + 20), 12345u); // biSizeImage: imageBytes is the authority
    EXPECT_EQ(std::int32_t(get32(b.bytes.data() + 24)), -5);
    EXPECT_EQ(get32(b.bytes.data() + 28), 77u);
    EXPECT_EQ(get32(b.bytes.data() + 32), 0u); // biClrUsed 0 still means 256 entries
    // imageBytes is stride × height, 8 × 3 = 24, not the 12345 written in the file.
    EXPECT_EQ(b.imageBytes, 24u);
    t.deleteImage(l.handle);
}

// headerBytes is the expected DIB header size: 40 plus 12 mask bytes when compression is 3, and 40
// when it is 0.
struct MaskCase {
    const char *name;
    std::uint32_t infoBytes;
    std::uint16_t bits;
    std::uint32_t compression;
    std::uint32_t headerBytes;
};

class Bitfields : public testing::TestWithParam<MaskCase> {};

// Masks follow the 40-byte header; the DIB keeps them after its header.
TEST_P(Bitfields, MasksLandAfterTheHeader) {
    const MaskCase &c = GetParam();
    TestHost t;
    std::string dir = scratchDir("bmp-masks");
    BmpSpec s;
    s.infoBytes = c.infoBytes, s.width = 3, s.height = 2, s.bits = c.bits, s.compression = c.compression;
    // Only compression 3 writes masks; plain 16- and 32-bit files carry none, and their DIB gets
    // no mask bytes.
    if (c.compression == 3) s.masks = {0xF800, 0x07E0, 0x001F};
    // Rows pad to 4 bytes: 3 pixels × 2 bytes = 6 gives stride 8 at 16 bits, and 3 × 4 = 12 stays
    // 12 at 32 bits, times two rows.
    s.pixels = pattern((c.bits == 16 ? 8 : 12) * 2);
    Loaded l = load(t, writeFile(dir, "f.bmp", buildBmp(s)));
    ASSERT_EQ(l.ret, 0) << std::hex << l.error;
    TestHost::Block b = t.block(l.handle);
    ASSERT_EQ(b.headerBytes, c.headerBytes);
    if (c.compression == 3) {
        // The three masks sit at offsets 40, 44 and 48 in the order the file gives them.
        EXPECT_EQ(get32(b.bytes.data() + 40), 0xF800u);
        EXPECT_EQ(get32(b.bytes.data() + 44), 0x07E0u);
        EXPECT_EQ(get32(b.bytes.data() + 48), 0x001Fu);
    }
    EXPECT_TRUE(std::equal(s.pixels.begin(), s.pixels.end(), b.pixels()));
    t.deleteImage(l.handle);
}

INSTANTIATE_TEST_SUITE_P(BmpRead, Bitfields,
                         testing::Values(MaskCase{"rgb16_40", 40, 16, 3, 52}, MaskCase{"rgb32_40", 40, 32, 3, 52},
                                         MaskCase{"plain16", 40, 16, 0, 40}, MaskCase{"plain32", 40, 32, 0, 40}),
                         [](const auto &info) { return std::string(info.param.name); });

// A negative height marks top-down rows; the DIB stores a positive height and puts the rows in
// bottom-up order.
TEST(BmpRead, TopDownFileLoadsBottomUp) {
    TestHost t;
    std::string dir = scratchDir("bmp-topdown");
    BmpSpec s;
    s.width = 1, s.height = -3, s.bits = 24;
    // At 24 bits a 1-pixel row is 3 bytes padded to 4, so each group of four is one row.
    s.pixels = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
    Loaded l = load(t, writeFile(dir, "f.bmp", buildBmp(s)));
    ASSERT_EQ(l.ret, 0);
    TestHost::Block b = t.block(l.handle);
    EXPECT_EQ(b.height(), 3);
    // The file's last row (7, 8, 9) becomes the first row in memory.
    const std::uint8_t bottomUp[12] = {7, 8, 9, 0, 4, 5, 6, 0, 1, 2, 3, 0};
    EXPECT_EQ(std::memcmp(b.pixels(), bottomUp, 12), 0);
    t.deleteImage(l.handle);
}

// An RLE stream: 2 rows of 4 pixels, then end of bitmap.
const Bytes Rle8Stream = {4, 7, 0, 0, 2, 1, 2, 2, 0, 0, 0, 1};

// Builds an 8-bit RLE file (compression 1) of 4 × 2 with a 256-grey table. sizeImage is written as
// biSizeImage, so callers can vary how the stream length is found.
BmpSpec rle8(std::uint32_t sizeImage) {
    BmpSpec s;
    s.width = 4, s.height = 2, s.bits = 8, s.compression = 1, s.sizeImage = sizeImage;
    s.palette = greyPalette(256);
    s.pixels = Rle8Stream;
    return s;
}

TEST(BmpRead, RleStreamIsKeptAndSizedByBiSizeImageElseBfSize) {
    TestHost t;
    std::string dir = scratchDir("bmp-rle");
    // biSizeImage 12 is the whole stream, and 8 cuts it to its first 8 bytes. 0 leaves bfSize to
    // give the 12 bytes after the table. 2^31, more than the file holds, also ends at the 12 bytes
    // present.
    struct {
        const char *name;
        BmpSpec spec;
        std::uint32_t expected;
    } cases[] = {
        {"biSizeImage", rle8(12), 12},
        {"shorter biSizeImage", rle8(8), 8},
        {"from bfSize", rle8(0), 12},
        {"biSizeImage beyond the file", rle8(1u << 31), 12},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Loaded l = load(t, writeFile(dir, "f.bmp", buildBmp(c.spec)));
        ASSERT_EQ(l.ret, 0);
        TestHost::Block b = t.block(l.handle);
        EXPECT_EQ(b.compression(), 1u);
        ASSERT_EQ(b.imageBytes, c.expected);
        // Only the expected number of bytes is compared, so the 8-byte case checks a prefix of the
        // stream.
        EXPECT_TRUE(std::equal(b.pixels(), b.pixels() + c.expected, Rle8Stream.begin()));
        EXPECT_EQ(get32(b.bytes.data() + 20), c.spec.sizeImage); // the file's own field
        t.deleteImage(l.handle);
    }
}

// Pixels must load whether bfOffBits points past a gap, cuts the table short, is 0, or points far
// beyond the file end.
TEST(BmpRead, PixelsStartAtAUsableBfOffBits) {
    TestHost t;
    std::string dir = scratchDir("bmp-offbits");
    BmpSpec gap = eightBit(40);
    // 100 filler bytes lie between table and pixels, so the reader must seek to bfOffBits rather
    // than read on from the table.
    gap.gap = Bytes(100, 0xEE);
    BmpSpec cut = eightBit(12);
    cut.bfOffBits = 14 + 12 + 3 * 250; // the file holds only 250 colour entries
    // The palette written matches that offset: 250 three-byte entries = 750 bytes.
    cut.palette.resize(3 * 250);
    BmpSpec zero = eightBit(40);
    zero.bfOffBits = 0;
    BmpSpec beyond = eightBit(40);
    beyond.bfOffBits = 0x7FFFFFFF;
    for (const BmpSpec *s : {&gap, &cut, &zero, &beyond}) {
        Loaded l = load(t, writeFile(dir, "f.bmp", buildBmp(*s)));
        ASSERT_EQ(l.ret, 0);
        TestHost::Block b = t.block(l.handle);
        EXPECT_TRUE(std::equal(s->pixels.begin(), s->pixels.end(), b.pixels()));
        if (s == &cut) {
            // Entry 249, the last the file holds, arrives widened at 40 + 4 × 249, and the loop
            // below requires entries 250 to 255 to be zero.
            EXPECT_EQ(b.bytes[40 + 4 * 249], greyPalette(256)[4 * 249]);
            for (std::size_t i = 40 + 4 * 250; i < b.headerBytes; ++i) ASSERT_EQ(b.bytes[i], 0) << i;
        }
        t.deleteImage(l.handle);
    }
}

// Files whose colour table ends early: by bfOffBits in a small core-header file (the table
// is shorter than the 256 entries 8 bits imply), and by the end of the file.
TEST(BmpRead, MissingColourEntriesAreBlack) {
    TestHost t;
    std::string dir = scratchDir("bmp-short-table");
    BmpSpec core;
    core.infoBytes = 12, core.width = 1, core.height = 1;
    // Two 3-byte entries for an 8-bit picture: the table still gets 256 slots (1064 header bytes),
    // the 2 given are kept as 8 bytes and the other 254 are black.
    core.palette = {1, 2, 3, 4, 5, 6};
    core.pixels = {1, 0, 0, 0};
    Bytes cut = buildBmp(eightBit(40));
    // The file ends 10 bytes into the 1024-byte table. Two whole 4-byte entries survive; the
    // partial third entry and everything after it, pixels included, must be zero.
    cut.resize(14 + 40 + 10);
    struct {
        Bytes file;
        std::size_t tableBytesKept;
        Bytes pixels;
    } cases[] = {{buildBmp(core), 8, core.pixels}, {cut, 8, Bytes(24, 0)}};
    for (auto &c : cases) {
        Loaded l = load(t, writeFile(dir, "f.bmp", c.file));
        ASSERT_EQ(l.ret, 0) << std::hex << l.error;
        TestHost::Block b = t.block(l.handle);
        ASSERT_EQ(b.headerBytes, 1064u);
        for (std::size_t i = 40 + c.tableBytesKept; i < b.headerBytes; ++i) ASSERT_EQ(b.bytes[i], 0) << i;
        EXPECT_TRUE(std::equal(c.pixels.begin(), c.pixels.end(), b.pixels()));
        t.deleteImage(l.handle);
    }
}

TEST(BmpRead, MissingPixelBytesOfAShortFileAreZero) {
    TestHost t;
    std::string dir = scratchDir("bmp-short");
    for (std::int32_t height : {3, -3}) {
        SCOPED_TRACE(height);
        BmpSpec s = eightBit(40);
        s.height = height;
        s.pixels.resize(11); // one row and three bytes of the next
        // Only 11 pixel bytes reach the file, yet imageBytes must stay 8 × 3 = 24 with the missing
        // 13 bytes zero.
        Bytes file = buildBmp(s);
        Loaded l = load(t, writeFile(dir, "f.bmp", file));
        ASSERT_EQ(l.ret, 0) << std::hex << l.error;
        TestHost::Block b = t.block(l.handle);
        ASSERT_EQ(b.imageBytes, 24u);
        Bytes expected(24, 0);
        std::copy(s.pixels.begin(), s.pixels.end(), expected.begin());
        if (height < 0) { // file rows are top-down: the first file row is the last memory row
            std::fill(expected.begin(), expected.end(), 0);
            // For height -3, file bytes 0–7 land at memory 16–23 and file bytes 8–10 at memory
            // 8–10; memory row 0 and the rest stay zero.
            std::copy(s.pixels.begin(), s.pixels.begin() + 8, expected.begin() + 16);
            std::copy(s.pixels.begin() + 8, s.pixels.end(), expected.begin() + 8);
        }
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), b.pixels()));
        t.deleteImage(l.handle);
    }
}

// ----- Failures: each with its code, nothing allocated, nothing left behind -----

struct FailCase {
    // file builds the bytes when the case runs, so each instantiation writes its own file. code is
    // the error word expected after the failed load.
    const char *name;
    std::function<Bytes()> file;
    std::int32_t code;
};

// Starts from the valid 8-bit, 40-byte picture and applies one change, so each failure case
// differs from a loadable file by just that change.
BmpSpec with(std::function<void(BmpSpec &)> change) {
    BmpSpec s = eightBit(40);
    change(s);
    return s;
}

const FailCase FailCases[] = {
    {"not_bm",
     [] {
         Bytes f = buildBmp(eightBit(40));
         // Byte 1 of the signature is altered; the rest of the file is valid.
         f[1] = 'A';
         return f;
     },
     tessel::ErrNotBmp},
    {"empty", [] { return Bytes{}; }, tessel::ErrNotBmp},
    {"ends_in_file_header",
     [] {
         // The signature is present but the 14-byte file header is cut after 4 bytes, and the
         // expected code is a read error, unlike the empty file's wrong-type code.
         return Bytes{'B', 'M', 0, 0};
     },
     tessel::ErrFileRead},
    {"ends_in_info_header",
     [] {
         Bytes f = buildBmp(eightBit(40));
         // 30 bytes hold the 14-byte file header and only 16 of the 40 info-header bytes.
         f.resize(30);
         return f;
     },
     tessel::ErrFileRead},
    {"ends_in_masks",
     [] {
         Bytes f = buildBmp(with([](BmpSpec &s) {
             s.bits = 16, s.compression = 3, s.palette.clear(), s.masks = {1, 2, 4};
         }));
         // 58 = 14 + 40 + 4, so only the first of the three 4-byte masks is in the file.
         f.resize(58);
         return f;
     },
     tessel::ErrFileRead},
    {"header_size_66", [] { return buildBmp(with([](BmpSpec &s) { s.infoBytes = 66; })); }, tessel::ErrBmpHeader},
    {"header_size_0", [] { return buildBmp(with([](BmpSpec &s) { s.infoBytes = 0; })); }, tessel::ErrBmpHeader},
    {"os2_header_16", [] { return buildBmp(with([](BmpSpec &s) { s.infoBytes = 16; })); }, tessel::ErrBmpHeader},
    {"v2_header_52", [] { return buildBmp(with([](BmpSpec &s) { s.infoBytes = 52; })); }, tessel::ErrBmpHeader},
    {"v3_header_56", [] { return buildBmp(with([](BmpSpec &s) { s.infoBytes = 56; })); }, tessel::ErrBmpHeader},
    {"os2_header_64", [] { return buildBmp(with([](BmpSpec &s) { s.infoBytes = 64; })); }, tessel::ErrBmpHeader},
    {"v4_header_108", [] { return buildBmp(with([](BmpSpec &s) { s.infoBytes = 108; })); }, tessel::ErrBmpHeader},
    {"v5_header_124",
     [] {
         // A well-formed 32-bit file with four masks, refused only for its 124-byte header size.
         return buildBmp(with([](BmpSpec &s) {
             s.infoBytes = 124, s.bits = 32, s.compression = 3, s.palette.clear(),
             s.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
         }));
     },
     tessel::ErrBmpHeader},
    {"width_0", [] { return buildBmp(with([](BmpSpec &s) { s.width = 0; })); }, tessel::ErrBmpSize},
    {"height_0", [] { return buildBmp(with([](BmpSpec &s) { s.height = 0; })); }, tessel::ErrBmpSize},
    {"negative_width", [] { return buildBmp(with([](BmpSpec &s) { s.width = -5; })); }, tessel::ErrBmpSize},
    {"height_int_min", [] { return buildBmp(with([](BmpSpec &s) { s.height = INT32_MIN; })); }, tessel::ErrBmpSize},
    {"core_width_0", [] { return buildBmp(with([](BmpSpec &s) { s.infoBytes = 12, s.width = 0; })); },
     tessel::ErrBmpSize},
    {"bits_65535_row_too_long",
     [] { return buildBmp(with([](BmpSpec &s) { s.width = 0x100000, s.bits = 65535, s.palette.clear(); })); }, 0x60003},
    {"bits_30000_too_high",
     [] {
         // A 1000-pixel row at 30000 bits is 3,750,000 bytes, and 1000 rows make 3.75 GB in a file
         // that holds almost none of it.
         return buildBmp(with([](BmpSpec &s) { s.width = 1000, s.height = 1000, s.bits = 30000, s.palette.clear(); }));
     },
     tessel::ErrBmpSize},
    {"bi_jpeg", [] { return buildBmp(with([](BmpSpec &s) { s.bits = 0, s.compression = 4; })); },
     tessel::ErrBmpCompression},
    {"alphabitfields", [] { return buildBmp(with([](BmpSpec &s) { s.bits = 32, s.compression = 6; })); },
     tessel::ErrBmpCompression},
    {"rle8_with_4_bits",
     [] { return buildBmp(with([](BmpSpec &s) { s.bits = 4, s.compression = 1, s.sizeImage = 4; })); }, 0x60004},
    {"rle4_with_8_bits", [] { return buildBmp(with([](BmpSpec &s) { s.compression = 2, s.sizeImage = 4; })); },
     tessel::ErrBmpCompression},
    {"rle8_with_2_bits",
     [] { return buildBmp(with([](BmpSpec &s) { s.bits = 2, s.compression = 1, s.sizeImage = 4; })); }, 0x60004},
    {"rle_top_down",
     [] { return buildBmp(with([](BmpSpec &s) { s.height = -2, s.compression = 1, s.sizeImage = 12; })); }, 0x70001},
    {"rle_no_size",
     [] {
         // biSizeImage 0 leaves bfSize to size the stream, and 20 is smaller than the headers, so
         // no stream length can be found.
         BmpSpec s = rle8(0);
         s.bfSize = 20;
         return buildBmp(s);
     },
     tessel::ErrBmpRleSize},
    {"rle_no_data",
     [] {
         BmpSpec s = rle8(12);
         // biSizeImage claims 12 bytes, but the file ends with the table.
         s.pixels.clear();
         return buildBmp(s);
     },
     tessel::ErrBmpRleSize},
    {"palette_beyond_file", [] { return buildBmp(with([](BmpSpec &s) { s.clrUsed = 305402420; })); },
     tessel::ErrBmpSize},
    {"long_palette_cut_by_file",
     [] {
         // 300 entries need 1200 table bytes and the cut leaves 1000. This explicit count fails
         // the load, where the cut 256-entry table earlier loaded with black entries.
         Bytes f = buildBmp(with([](BmpSpec &s) { s.clrUsed = 300, s.palette = greyPalette(300); }));
         f.resize(14 + 40 + 1000);
         return f;
     },
     tessel::ErrBmpSize},
    {"really_big",
     [] {
         return buildBmp(
             with([](BmpSpec &s) { s.width = 3000000, s.height = 2000000, s.bits = 24, s.palette.clear(); }));
     },
     tessel::ErrBmpSize},
    {"largest_sizes",
     [] {
         return buildBmp(
             with([](BmpSpec &s) { s.width = INT32_MAX, s.height = -INT32_MAX, s.bits = 32, s.palette.clear(); }));
     },
     tessel::ErrBmpSize},
    {"wide_row_wrap",
     [] {
         // 0x40000000 pixels × 4 bytes = 2^32, which wraps to 0 in 32 bits; the case expects a
         // size error, not an empty picture.
         return buildBmp(with([](BmpSpec &s) { s.width = 0x40000000, s.height = 4, s.bits = 32, s.palette.clear(); }));
     },
     tessel::ErrBmpSize},
    {"huge_short_file",
     [] {
         // 20000 rows of 60000 bytes make 1.2e9 bytes, far more than the file holds, so this is a
         // bad file and not an out-of-memory case.
         return buildBmp(with([](BmpSpec &s) { s.width = 20000, s.height = 20000, s.bits = 24, s.palette.clear(); }));
     },
     tessel::ErrBmpSize},
    {"huge_rle",
     [] {
         // The 12-byte stream is tiny but the picture is 40000 × 40000, and the expected code is
         // out of memory rather than a size error.
         BmpSpec s = rle8(12);
         s.width = 40000, s.height = 40000;
         return buildBmp(s);
     },
     tessel::ErrOutOfMemory},
};

class ReadFailures : public testing::TestWithParam<FailCase> {};

TEST_P(ReadFailures, ReportTheirCodeWithoutAllocating) {
    TestHost t;
    std::string dir = scratchDir("bmp-fail");
    std::string path = writeFile(dir, "f.bmp", GetParam().file());
    // Counted after the file is written, so the comparison below sees only blocks the load itself
    // leaves.
    std::int64_t live = t.liveBlocks();
    Loaded l = load(t, path);
    EXPECT_EQ(l.ret, -1);
    EXPECT_EQ(l.handle, 0);
    EXPECT_EQ(l.error, GetParam().code) << std::hex << l.error;
    EXPECT_EQ(t.liveBlocks(), live);
}

INSTANTIATE_TEST_SUITE_P(BmpRead, ReadFailures, testing::ValuesIn(FailCases),
                         [](const auto &info) { return std::string(info.param.name); });

// An allocation count of 0 after loading a 3000000 × 2000000 picture shows its size was refused
// before any memory was requested.
TEST(BmpRead, SizesAreRefusedBeforeAnyAllocation) {
    TestHost t;
    std::string dir = scratchDir("bmp-noalloc");
    std::string path = writeFile(
        dir, "big.bmp", buildBmp(with([](BmpSpec &s) { s.width = 3000000, s.height = 2000000, s.bits = 24; })));
    t.failAllocationAt(0);
    load(t, path);
    EXPECT_EQ(t.allocationCount(), 0);
}

// A picture over the library's size limit whose file really holds it is out of memory, not a
// bad file. The file is sparse, so it takes no disk space.
TEST(BmpRead, GenuinelyHugeImageIsOutOfMemory) {
    TestHost t;
    std::string dir = scratchDir("bmp-huge");
    BmpSpec s =
        with([](BmpSpec &s) { s.width = 20000, s.height = 16000, s.bits = 32, s.palette.clear(), s.pixels.clear(); });
    std::string path = writeFile(dir, "huge.bmp", buildBmp(s));
    // Extends the file sparsely to 54 + 20000 × 16000 × 4 = 1,280,000,054 bytes, the headers plus
    // every pixel. The off_t casts do the product in file-offset width.
    ASSERT_EQ(truncate(path.c_str(), off_t(54) + off_t(20000) * 16000 * 4), 0);
    std::int64_t live = t.liveBlocks();
    Loaded l = load(t, path);
    EXPECT_EQ(l.ret, -1);
    EXPECT_EQ(l.error, tessel::ErrOutOfMemory);
    EXPECT_EQ(t.liveBlocks(), live);
}

TEST(BmpRead, FileAndNameFailures) {
    TestHost t;
    std::string dir = scratchDir("bmp-names");
    EXPECT_EQ(load(t, dir + "/missing.bmp").error, tessel::ErrFileOpen);
    // An empty name gets its own code, distinct from a name that cannot be opened.
    EXPECT_EQ(load(t, "").error, tessel::ErrNoFileName);
    EXPECT_EQ(load(t, dir).error, tessel::ErrFileRead); // a folder opens but cannot be read
}

TEST(BmpReadExport, ResultVariableAndHostErrors) {
    TestHost t;
    std::string dir = scratchDir("bmp-export");
    std::string path = writeFile(dir, "f.bmp", buildBmp(eightBit(40)));
    // The result is a 16-byte non-integer variable; the call must retype it before storing the
    // handle.
    Variable &text = t.bytes(16);
    ASSERT_EQ(t.call("ts_BMPtoDIB", {string(path), variable(text)}), 0);
    EXPECT_EQ(text.rec.type, 4); // a non-integer result variable becomes an integer
    std::int32_t handle = TestHost::intAt(text, 0);
    EXPECT_EQ(t.block(handle).width(), 5);
    t.deleteImage(handle);

    // result starts at 123, so the check below can see that neither refused call wrote to it.
    Variable &result = t.ints({123});
    std::int64_t live = t.liveBlocks();
    // Argument errors at the host level come back as the call's own result and allocate nothing.
    EXPECT_EQ(t.call("ts_BMPtoDIB", {omitted(), variable(result)}), tshost::HostErrMissing);
    EXPECT_EQ(t.call("ts_BMPtoDIB", {string(path), integer(5)}), tshost::HostErrNotVariable);
    EXPECT_EQ(TestHost::intAt(result, 0), 123);
    EXPECT_EQ(t.liveBlocks(), live);
}

TEST(BmpReadExport, ErrorWordIsStickyAcrossASuccess) {
    TestHost t;
    std::string dir = scratchDir("bmp-sticky");
    std::string good = writeFile(dir, "good.bmp", buildBmp(eightBit(40)));
    // Leaves the open error in the error word; the successful call below must not clear it.
    load(t, dir + "/missing.bmp");
    Variable &result = t.intArray(1);
    ASSERT_EQ(t.call("ts_BMPtoDIB", {string(good), variable(result)}), 0);
    EXPECT_EQ(t.lastError(), tessel::ErrFileOpen);
    t.deleteImage(TestHost::intAt(result, 0));
}

TEST(BmpRead, AllocationFailuresAreReportedAndFreed) {
    TestHost t;
    std::string dir = scratchDir("bmp-walk");
    // One file per reader path: the 40-byte header, the core header with its widened table, and
    // the RLE stream.
    for (const BmpSpec &s : {eightBit(40), eightBit(12), rle8(12)}) {
        std::string path = writeFile(dir, "f.bmp", buildBmp(s));
        std::int32_t made = 0;
        std::int64_t allocations = walkAllocations(
            t,
            [&] {
                Variable &result = t.intArray(1);
                std::int32_t r = t.call("ts_BMPtoDIB", {string(path), variable(result)});
                // made takes whatever the run left in the result; after a failed allocation it
                // must still be 0.
                made = TestHost::intAt(result, 0);
                return r == 0;
            },
            [&](std::int64_t) {
                EXPECT_EQ(made, 0);
                EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
            });
        EXPECT_GE(allocations, 2); // the record and the block, at least
        t.deleteImage(made);
    }
}

} // namespace

/*
 * Calls createDib directly with handmade info headers and checks the block it builds. The tests
 * cover the size of the header part (info header, bit-field masks, colour table) and of the pixel
 * part, and which fields are normalised. They also check that top-down input is stored bottom-up,
 * and which code each refused header leaves in lastError.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/dib.h"
#include "core/error.h"
#include "tessel/errors.h"

namespace {

// A header with the given fields; planes and resolutions set to values the worker must normalise
// or keep.
tessel::BitmapInfoHeader header(std::int32_t w, std::int32_t h, std::uint16_t bits, std::uint32_t compression = 0,
                                std::uint32_t sizeImage = 0, std::uint32_t clrUsed = 0) {
    return tessel::BitmapInfoHeader{40, w, h, 7, bits, compression, sizeImage, 11, 12, clrUsed, 0};
}

// Input fields first, then the byte counts expected back; headerBytes includes any masks and
// colour table.
struct SizeCase {
    std::int32_t width, height;
    std::uint16_t bits;
    std::uint32_t compression, clrUsed;
    std::uint32_t headerBytes, imageBytes;
};

class CreateDibSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(CreateDibSizes, HeaderAndImageBytes) {
    const SizeCase &c = GetParam();
    // A zeroed buffer big enough for the largest header part (40 bytes, three masks and 256
    // entries), so createDib can read masks and a table from it.
    std::vector<std::uint8_t> h(40 + 12 + 4 * 256, 0);
    auto bih = header(c.width, c.height, c.bits, c.compression, 0, c.clrUsed);
    std::memcpy(h.data(), &bih, 40);
    tessel::DibPtr dib = tessel::createDib(h.data(), nullptr);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->headerBytes, c.headerBytes);
    EXPECT_EQ(dib->imageBytes, c.imageBytes);
    // The pixels start right after the header part, inside the same block.
    EXPECT_EQ(dib->bits, dib->block + dib->headerBytes);
    const tessel::BitmapInfoHeader &out = tessel::dibHeader(dib.get());
    EXPECT_EQ(out.biSize, 40u);
    EXPECT_EQ(out.biPlanes, 1);
    EXPECT_EQ(out.biSizeImage, c.imageBytes);
    // A negative input height comes back positive, because the rows are stored bottom-up.
    EXPECT_GT(out.biHeight, 0);
}

// Worked sizes: 3 x 2 at 8 bits has a 4-byte stride, so 8 pixel bytes and 40 + 256 * 4 = 1064
// header bytes. At 16 bits, 5 pixels take 10 bytes padded to 12, and clrUsed 2 adds 8 bytes to the
// 52 of header and masks. At 4 bits, 33 pixels take 17 bytes padded to 20, and clrUsed 3 gives a
// 12-byte table.
INSTANTIATE_TEST_SUITE_P(Cases, CreateDibSizes,
                         testing::Values(SizeCase{1, 1, 1, 0, 0, 40 + 8, 4},    // width 1 at 1 bit: stride 4
                                         SizeCase{3, 2, 8, 0, 0, 1064, 8},      // 8 bits, 256 entries
                                         SizeCase{5, 3, 0, 0, 0, 40, 16 * 3},   // bit count 0 becomes 24
                                         SizeCase{5, 3, 24, 3, 0, 40, 16 * 3},  // 24-bit BI_BITFIELDS has no masks
                                         SizeCase{5, 3, 16, 3, 0, 52, 12 * 3},  // masks
                                         SizeCase{5, 3, 16, 3, 2, 60, 12 * 3},  // masks and a colour table
                                         SizeCase{7, -2, 32, 0, 0, 40, 28 * 2}, // top-down
                                         SizeCase{33, 1, 4, 0, 3, 40 + 12, 20}));

// With clrUsed 0 an 8-bit image gets the full 256 entries, and the stored header says 256.
TEST(CreateDib, ClrUsedZeroIsStoredAsFullTable) {
    std::vector<std::uint8_t> h(40 + 1024, 0);
    auto bih = header(2, 2, 8);
    std::memcpy(h.data(), &bih, 40);
    tessel::DibPtr dib = tessel::createDib(h.data(), nullptr);
    ASSERT_TRUE(dib);
    EXPECT_EQ(tessel::dibHeader(dib.get()).biClrUsed, 256u);
}

TEST(CreateDib, TopDownRowsAreReversed) {
    auto bih = header(1, -3, 32);
    // Three one-pixel rows in top-down order; once stored, the last of them comes first.
    std::uint8_t rows[12] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    tessel::DibPtr dib = tessel::createDib(&bih, rows);
    ASSERT_TRUE(dib);
    EXPECT_EQ(tessel::dibHeader(dib.get()).biHeight, 3);
    EXPECT_EQ(dib->bits[0], 3);
    EXPECT_EQ(dib->bits[4], 2);
    EXPECT_EQ(dib->bits[8], 1);
}

struct ErrorCase {
    const char *what;
    tessel::BitmapInfoHeader h;
    std::int32_t code;
};

// Each case leaves its own code: unsupported depths, sizes that are zero or negative, RLE that is
// top-down, sizeless or at the wrong depth, and an unknown compression. A row of 2^31 - 1 pixels
// at 32 bits is a size error. 100000 x 100000 at 24 bits (about 30 GB) and a table of 2^30 entries
// are refused as out of memory.
TEST(CreateDib, RefusesBadHeadersWithTheirCodes) {
    const ErrorCase cases[] = {
        {"bit count 2", header(4, 4, 2), tessel::ErrBadBitCount},
        {"bit count 64", header(4, 4, 64), tessel::ErrBadBitCount},
        {"width 0", header(0, 4, 24), tessel::ErrBadSize},
        {"width negative", header(-4, 4, 24), tessel::ErrBadSize},
        {"height 0", header(4, 0, 24), tessel::ErrBadSize},
        {"RLE8 top-down", header(4, -4, 8, 1, 100), tessel::ErrTopDownRle},
        {"RLE8 without size", header(4, 4, 8, 1, 0), tessel::ErrNoImageSize},
        {"RLE8 at 4 bits", header(4, 4, 4, 1, 100), tessel::ErrBadCompression},
        {"RLE4 at 8 bits", header(4, 4, 8, 2, 100), tessel::ErrBadCompression},
        {"compression 4", header(4, 4, 24, 4), tessel::ErrBadCompression},
        {"rows of 2^31 pixels at 32 bits", header(0x7FFFFFFF, 1, 32), tessel::ErrBadSize},
        {"gigabytes", header(100000, 100000, 24), tessel::ErrOutOfMemory},
        {"a colour table of 2^30 entries", header(4, 4, 24, 0, 0, 0x40000000), tessel::ErrOutOfMemory},
    };
    // Room for the info header, a full table and masks; each case's header is copied over the
    // first 40 bytes.
    std::vector<std::uint8_t> buf(40 + 1024 + 12, 0);
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::memcpy(buf.data(), &c.h, 40);
        tessel::clearError();
        EXPECT_FALSE(tessel::createDib(buf.data(), nullptr));
        EXPECT_EQ(tessel::lastError(), c.code);
    }
    tessel::clearError();
    // A null header is ErrNoArgument.
    EXPECT_FALSE(tessel::createDib(nullptr, nullptr));
    EXPECT_EQ(tessel::lastError(), tessel::ErrNoArgument);
}

} // namespace

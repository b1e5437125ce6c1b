/*
 * Drives the ts_DIBtoRLE, ts_RLEtoDIB and ts_IsRLE exports through a TestHost on 4- and 8-bit
 * images. Table cases fix the exact RLE stream the encoder must write for one row. Later tests
 * check row order, a lossless round trip, decoding by Pillow, refusal of other depths, and that
 * every forced allocation failure leaves the image's block as it was. Each test builds its images
 * with createImage from padded rows and frees them with deleteImage.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "alloc_walk.h"
#include "images.h"
#include "pillow_decode.h"
#include "tessel/errors.h"
#include "testhost.h"

using namespace testhost;
using namespace dibtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins the parts in order into one vector, so expected streams can mix literal escape pairs with
// generated byte ranges.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes repeat(std::size_t n, std::uint8_t v) { return Bytes(n, v); }
// Gives n bytes that rise by one from from; each value is cast to uint8_t, so it wraps modulo 256.
Bytes counting(std::size_t from, std::size_t n) {
    Bytes out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(std::uint8_t(from + i));
    return out;
}

// One single-row case: its depth and width, the row's unpadded bytes and the whole stream the
// encoder must produce.
struct StreamCase {
    const char *name;
    std::int32_t bits, width;
    Bytes row;    // the row's bytes (RLE4: two pixels per byte)
    Bytes stream; // the whole expected stream, end of bitmap included
};

class CompressRows : public testing::TestWithParam<StreamCase> {};

TEST_P(CompressRows, ExactPairs) {
    const StreamCase &c = GetParam();
    TestHost t;
    // The row is padded to the stride for this width and depth before the image is made, so the
    // encoder sees the real row layout.
    std::int32_t image = t.createImage({c.width, 1, c.bits}, {}, padRows({c.row}, strideOf(c.width, c.bits)));
    ASSERT_NE(image, 0);
    ASSERT_EQ(t.call("ts_DIBtoRLE", {integer(image)}), 0);
    TestHost::Block b = t.block(image);
    // Compression 1 marks an 8-bit RLE stream and 2 marks a 4-bit one.
    EXPECT_EQ(b.compression(), c.bits == 8 ? 1u : 2u);
    EXPECT_EQ(b.imageBytes, c.stream.size());
    std::uint32_t sizeImage;
    // Offset 20 of the 40-byte info header is biSizeImage, which must now hold the stream's
    // length.
    std::memcpy(&sizeImage, b.bytes.data() + 20, 4);
    EXPECT_EQ(sizeImage, c.stream.size());
    EXPECT_EQ(Bytes(b.pixels(), b.pixels() + b.imageBytes), c.stream);
    // ts_IsRLE answers 0 for a compressed image and -1 otherwise, so 0 confirms the result is seen
    // as compressed.
    EXPECT_EQ(t.call("ts_IsRLE", {integer(image)}), 0);
    t.deleteImage(image);
}

// The two escape pairs: 0,1 ends the bitmap and 0,0 ends a line.
const Bytes Eob = {0, 1}, Eol = {0, 0};

// Traced expectations: 600 equal bytes become runs of 255, 255 and 90 (0x5A). Lone bytes and pairs
// become counted runs such as 1,42 or 2,5, and two different bytes are written as two runs of one,
// not as a block. An absolute block 0,n is followed by n bytes and a zero pad when n is odd. At 4
// bits counts are in pixels, so 600 equal pixels split 254, 254, 92, and 260 different pixels
// become blocks of 252 and 8.
INSTANTIATE_TEST_SUITE_P(
    Rle, CompressRows,
    testing::Values(
        StreamCase{"SixHundredEqual", 8, 600, repeat(600, 9), {0xFF, 9, 0xFF, 9, 0x5A, 9, 0, 0, 0, 1}},
        StreamCase{"TwoHundredFiftyFiveDifferent", 8, 255, counting(0, 255),
                   concat({{0, 0xFE}, counting(0, 254), {1, 254}, Eol, Eob})},
        StreamCase{"LiteralRunLiteral",
                   8,
                   10,
                   {1, 2, 3, 4, 4, 4, 4, 5, 6, 7},
                   {0, 3, 1, 2, 3, 0, 4, 4, 0, 3, 5, 6, 7, 0, 0, 0, 0, 1}},
        StreamCase{"SingleByte", 8, 1, {42}, {1, 42, 0, 0, 0, 1}},
        StreamCase{"TwoEqualBytes", 8, 2, {5, 5}, {2, 5, 0, 0, 0, 1}},
        StreamCase{"TwoDifferentBytes", 8, 2, {5, 6}, {1, 5, 1, 6, 0, 0, 0, 1}},
        StreamCase{"TwoPendingBeforeARun", 8, 6, {1, 2, 7, 7, 7, 7}, {1, 1, 1, 2, 4, 7, 0, 0, 0, 1}},
        StreamCase{"EqualPairLeftAfterABlock", 8, 256, concat({counting(0, 254), {9, 9}}),
                   concat({{0, 254}, counting(0, 254), {2, 9}, Eol, Eob})},
        StreamCase{"RunOf256SplitsIntoOneOf255AndALiteral", 8, 256, repeat(256, 3), {0xFF, 3, 1, 3, 0, 0, 0, 1}},
        StreamCase{"Rle4RunCountsPixels", 4, 8, repeat(4, 0x33), {8, 0x33, 0, 0, 0, 1}},
        StreamCase{"Rle4OddWidthCodesThePadNibble", 4, 5, {0x11, 0x11, 0x10}, {0, 6, 0x11, 0x11, 0x10, 0, 0, 0, 0, 1}},
        StreamCase{"Rle4LongestRun", 4, 600, repeat(300, 0x55), {0xFE, 0x55, 0xFE, 0x55, 92, 0x55, 0, 0, 0, 1}},
        StreamCase{"Rle4LongestBlock", 4, 260, counting(0, 130),
                   concat({{0, 252}, counting(0, 126), {0, 8}, counting(126, 4), Eol, Eob})}),
    [](const testing::TestParamInfo<StreamCase> &i) { return std::string(i.param.name); });

// Two 3-byte rows: the row first in memory is encoded first, as 3,1 and end of line. The second
// row follows as the block 0,3,2,3,4 with its pad, then end of line and end of bitmap.
TEST(CompressRle, RowsRunBottomUpEachEndedByEndOfLine) {
    TestHost t;
    std::int32_t image = t.createImage({3, 2, 8}, {}, padRows({{1, 1, 1}, {2, 3, 4}}, 4));
    ASSERT_EQ(t.call("ts_DIBtoRLE", {integer(image)}), 0);
    TestHost::Block b = t.block(image);
    EXPECT_EQ(Bytes(b.pixels(), b.pixels() + b.imageBytes), (Bytes{3, 1, 0, 0, 0, 3, 2, 3, 4, 0, 0, 0, 0, 1}));
    t.deleteImage(image);
}

// Compress then expand gives back the very block: pixels, padding and header alike.
TEST(CompressRle, RoundTripRestoresTheBlock) {
    TestHost t;
    for (std::int32_t bits : {4, 8})
        for (std::int32_t width : {1, 2, 3, 4, 5, 7, 8, 9, 31, 33, 255, 256, 257, 509, 600, 1001})
            for (std::int32_t height : {1, 3}) {
                SCOPED_TRACE(testing::Message() << bits << " bits, " << width << " x " << height);
                // rowBytes counts only the bytes that hold pixels; at 4 bits an odd width rounds
                // up, e.g. width 5 gives 3 bytes inside a 4-byte stride.
                std::int32_t stride = strideOf(width, bits), rowBytes = bits == 8 ? width : (width + 1) / 2;
                std::vector<Bytes> rows;
                for (std::int32_t y = 0; y < height; ++y) {
                    Bytes r = runnyBytes(std::size_t(rowBytes), std::uint32_t(width * 7 + y + bits));
                    // With width 5 at 4 bits, the third byte keeps only its high nibble.
                    if (bits == 4 && width % 2) r.back() &= 0xF0; // a pad nibble as written by everyone
                    rows.push_back(r);
                }
                std::int32_t image =
                    t.createImage({width, height, bits}, rampPalette(1 << bits), padRows(rows, stride));
                TestHost::Block before = t.block(image);
                ASSERT_EQ(t.call("ts_DIBtoRLE", {integer(image)}), 0);
                // Size bound: at most two stream bytes per row byte, plus two per end of line and
                // two for end of bitmap. For example, height 3 and rowBytes 5 allow 3 * 12 + 2 =
                // 38 bytes.
                EXPECT_LE(t.block(image).imageBytes, std::uint32_t(height) * (2u * rowBytes + 2) + 2);
                ASSERT_EQ(t.call("ts_RLEtoDIB", {integer(image)}), 0);
                EXPECT_EQ(t.block(image), before);
                t.deleteImage(image);
            }
}

// The worst case for the encoder: absolute blocks of three bytes with their pad.
TEST(CompressRle, WorstCaseStreamFitsItsBuffer) {
    TestHost t;
    Bytes row;
    // A 120-byte row of triples i, i + 100, i + 200, in which no two neighbours are equal; widths
    // 3, 7 and 120 take its prefixes, each in a two-row image.
    for (int i = 0; i < 40; ++i) row.insert(row.end(), {std::uint8_t(i), std::uint8_t(i + 100), std::uint8_t(i + 200)});
    for (std::int32_t width : {3, 7, 120}) {
        Bytes cut(row.begin(), row.begin() + width);
        std::int32_t image = t.createImage({width, 2, 8}, {}, padRows({cut, cut}, strideOf(width, 8)));
        TestHost::Block before = t.block(image);
        ASSERT_EQ(t.call("ts_DIBtoRLE", {integer(image)}), 0);
        ASSERT_EQ(t.call("ts_RLEtoDIB", {integer(image)}), 0);
        EXPECT_EQ(t.block(image), before);
        t.deleteImage(image);
    }
}

// Streams we write are read back by an independent decoder as the same palette indices.
TEST(CompressRle, PillowReadsOurStreams) {
    // Needs an external python3 with PIL; without it the test is skipped rather than failed.
    if (!pillowAvailable()) GTEST_SKIP() << "python3 with PIL is not installed";
    TestHost t;
    std::string dir = scratchDir("compress_rle");
    for (std::int32_t bits : {4, 8}) {
        // Width 301 is odd, so each 4-bit row ends in a pad nibble. At 8 bits a row's 301 bytes
        // exceed the 255 that one count can hold.
        const std::int32_t width = 301, height = 7, rowBytes = bits == 8 ? width : (width + 1) / 2;
        std::vector<Bytes> rows;
        for (std::int32_t y = 0; y < height; ++y)
            rows.push_back(runnyBytes(std::size_t(rowBytes), std::uint32_t(y + 17)));
        std::int32_t image =
            t.createImage({width, height, bits}, rampPalette(1 << bits), padRows(rows, strideOf(width, bits)));
        ASSERT_EQ(t.call("ts_DIBtoRLE", {integer(image)}), 0);
        TestHost::Block b = t.block(image);
        std::string path = dir + "/rle" + std::to_string(bits) + ".bmp";
        // The compressed block is written out with its header size as a BMP file for Pillow to
        // open.
        ASSERT_TRUE(writeBmpFile(path, b.bytes, b.headerBytes));
        PillowImage p = pillowDecode(path, "asis");
        ASSERT_EQ(p.mode, "P");
        ASSERT_EQ(p.pixels.size(), std::size_t(width * height));
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) {
                // Pillow lists the top row first while rows here are bottom first, so Pillow's row
                // y is rows[height - 1 - y].
                std::uint8_t byte = rows[std::size_t(height - 1 - y)][std::size_t(bits == 8 ? x : x / 2)];
                // At 4 bits the even pixel sits in the high nibble and the odd one in the low
                // nibble.
                std::uint8_t index = bits == 8 ? byte : (x % 2 ? byte & 15 : byte >> 4);
                ASSERT_EQ(p.pixels[std::size_t(y * width + x)], index) << bits << " bits at " << x << "," << y;
            }
        t.deleteImage(image);
    }
}

TEST(CompressRle, UnsuitableOrCompressedImages) {
    TestHost t;
    // A 24-bit image cannot be run-length coded: the export returns -1, stores ErrRleBitCount and
    // leaves the block as it was.
    std::int32_t deep = t.createImage({4, 4, 24});
    TestHost::Block before = t.block(deep);
    t.clearError();
    EXPECT_EQ(t.call("ts_DIBtoRLE", {integer(deep)}), -1);
    EXPECT_EQ(t.lastError(), tessel::ErrRleBitCount);
    EXPECT_EQ(t.block(deep), before);
    EXPECT_EQ(t.call("ts_IsRLE", {integer(deep)}), -1);

    // The fields after depth give compression 1 and a 4-byte image, so this image starts as an
    // RLE8 stream: a run of 4 and end of bitmap. Compressing it again returns 0, changes nothing
    // and stores no code.
    std::int32_t packed = t.createImage({4, 1, 8, 1, 4}, {}, {4, 1, 0, 1});
    ASSERT_NE(packed, 0);
    before = t.block(packed);
    t.clearError();
    EXPECT_EQ(t.call("ts_DIBtoRLE", {integer(packed)}), 0);
    EXPECT_EQ(t.block(packed), before);
    EXPECT_EQ(t.lastError(), 0);
    t.deleteImage(deep);
    t.deleteImage(packed);
}

TEST(CompressRle, IsRleNeedsTheMatchingBitCountAndSetsNoCode) {
    TestHost t;
    std::int32_t plain8 = t.createImage({4, 1, 8}), plain4 = t.createImage({4, 1, 4});
    // An RLE4 image holding a run of 4 pixels and end of bitmap; ts_IsRLE returns 0 only for it,
    // and stores no code for any of the three.
    std::int32_t rle4 = t.createImage({4, 1, 4, 2, 4}, {}, {4, 0x12, 0, 1});
    t.clearError();
    EXPECT_EQ(t.call("ts_IsRLE", {integer(plain8)}), -1);
    EXPECT_EQ(t.call("ts_IsRLE", {integer(plain4)}), -1);
    EXPECT_EQ(t.call("ts_IsRLE", {integer(rle4)}), 0);
    EXPECT_EQ(t.lastError(), 0);
    for (std::int32_t h : {plain8, plain4, rle4}) t.deleteImage(h);
}

TEST(CompressRle, AllocationFailuresLeaveTheImage) {
    TestHost t;
    std::vector<Bytes> rows;
    // 37-byte rows padded to a 40-byte stride, with a full 256-entry ramp palette.
    for (std::uint32_t y = 0; y < 5; ++y) rows.push_back(runnyBytes(37, y));
    std::int32_t image = t.createImage({37, 5, 8}, rampPalette(256), padRows(rows, 40));
    ASSERT_NE(image, 0);
    TestHost::Block before = t.block(image);
    // Each failed attempt must report ErrOutOfMemory and leave the block exactly as it was
    // captured before.
    walkAllocations(
        t, [&] { return t.call("ts_DIBtoRLE", {integer(image)}) == 0; },
        [&](std::int64_t) {
            EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
            EXPECT_EQ(t.block(image), before);
        });
    // After the walk the image is RLE8, so the attempt without a forced failure did compress it.
    EXPECT_EQ(t.block(image).compression(), 1u);
    t.deleteImage(image);
}

} // namespace

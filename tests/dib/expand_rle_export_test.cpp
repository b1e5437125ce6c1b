/*
 * Drives ts_RLEtoDIB through the TestHost on hand-written RLE8 and RLE4 streams. Each table case
 * either decodes to the expected rows or fails with ErrRleDecode and leaves the block as it was. A
 * decoded image has compression 0, an image size of stride times height, and the rest of its
 * header unchanged. Further tests cover plain images, allocation failures, and bad or omitted
 * handles for all three RLE exports.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "alloc_walk.h"
#include "images.h"
#include "tessel/errors.h"
#include "testhost.h"

using namespace testhost;
using namespace dibtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct DecodeCase {
    const char *name;
    std::int32_t bits, width, height;
    Bytes stream;
    std::vector<Bytes> rows; // expected rows, bottom first; empty = decoding fails with ErrRleDecode
};

class ExpandStreams : public testing::TestWithParam<DecodeCase> {};

TEST_P(ExpandStreams, DecodesOrRefuses) {
    const DecodeCase &c = GetParam();
    TestHost t;
    // The image holds the raw stream, with compression 1 or 2 and the stream's length as its image
    // size; a 3-entry ramp palette is enough for these indices.
    std::int32_t image = t.createImage({c.width, c.height, c.bits, c.bits == 8 ? 1 : 2, std::int32_t(c.stream.size())},
                                       rampPalette(3), c.stream);
    ASSERT_NE(image, 0);
    TestHost::Block before = t.block(image);
    t.clearError();
    std::int32_t r = t.call("ts_RLEtoDIB", {integer(image)});
    if (c.rows.empty()) {
        EXPECT_EQ(r, -1);
        EXPECT_EQ(t.lastError(), tessel::ErrRleDecode);
        EXPECT_EQ(t.block(image), before);
    } else {
        ASSERT_EQ(r, 0);
        TestHost::Block b = t.block(image);
        std::int32_t stride = strideOf(c.width, c.bits);
        EXPECT_EQ(b.compression(), 0u);
        // Every row is filled, so the size is stride times height even when the stream stopped
        // early.
        EXPECT_EQ(b.imageBytes, std::uint32_t(stride * c.height));
        EXPECT_EQ(Bytes(b.pixels(), b.pixels() + b.imageBytes), padRows(c.rows, stride));
        std::uint32_t sizeImage;
        std::memcpy(&sizeImage, b.bytes.data() + 20, 4);
        EXPECT_EQ(sizeImage, b.imageBytes);
        EXPECT_EQ(Bytes(b.bytes.begin() + 24, b.bytes.begin() + b.headerBytes),
                  Bytes(before.bytes.begin() + 24, before.bytes.begin() + before.headerBytes));
    }
    t.deleteImage(image);
}

// In DeltaMovesRightAndUp, pixel 1 goes to 0,0 and the delta 2,1 moves to column 3 of the next
// row, where pixel 2 lands. In Rle4BlockOfOddLength, the 5-nibble block takes 3 bytes plus a pad
// byte before the run of three 6s. Loose endings decode, and overlong runs are cut at the row end.
// Writing above the top row, or running out of stream inside a block or delta, fails.
INSTANTIATE_TEST_SUITE_P(
    Rle, ExpandStreams,
    testing::Values(
        DecodeCase{"Runs", 8, 4, 2, {2, 5, 2, 6, 0, 0, 4, 7, 0, 1}, {{5, 5, 6, 6}, {7, 7, 7, 7}}},
        DecodeCase{"AbsoluteBlockSkipsItsPad", 8, 4, 1, {0, 3, 1, 2, 3, 0, 1, 9, 0, 1}, {{1, 2, 3, 9}}},
        DecodeCase{"DeltaMovesRightAndUp", 8, 4, 3, {1, 1, 0, 2, 2, 1, 1, 2, 0, 1}, {{1}, {0, 0, 0, 2}, {}}},
        DecodeCase{"ShortLinesLeaveZeros", 8, 4, 2, {1, 9, 0, 0, 1, 8, 0, 1}, {{9}, {8}}},
        DecodeCase{"EarlyEndOfBitmapLeavesTheRestZero", 8, 2, 3, {2, 4, 0, 1, 2, 5}, {{4, 4}, {}, {}}},
        DecodeCase{"NoEndOfBitmap", 8, 2, 2, {2, 4, 0, 0, 1, 5}, {{4, 4}, {5}}},
        DecodeCase{"StrayLastByteEndsTheStream", 8, 2, 1, {2, 4, 7}, {{4, 4}}},
        DecodeCase{"MissingPadAtTheEnd", 8, 3, 1, {0, 3, 1, 2, 3}, {{1, 2, 3}}},
        DecodeCase{"RunLongerThanTheRowIsCut", 8, 4, 2, {6, 3, 0, 0, 1, 4, 0, 1}, {{3, 3, 3, 3}, {4}}},
        DecodeCase{"BlockLongerThanTheRowIsCut", 8, 2, 1, {0, 3, 1, 2, 3, 0, 0, 1}, {{1, 2}}},
        DecodeCase{"DeltaPastTheRowEndDropsPixels", 8, 2, 2, {0, 2, 5, 0, 1, 1, 0, 0, 1, 2, 0, 1}, {{}, {2}}},
        DecodeCase{"EndOfLineAfterTheTopRowThenEnd", 8, 1, 1, {1, 1, 0, 0, 0, 1}, {{1}}},
        DecodeCase{"Rle4RunAlternatesNibbles", 4, 5, 1, {5, 0x12, 0, 1}, {{0x12, 0x12, 0x10}}},
        DecodeCase{"Rle4RunFromAnOddPosition", 4, 4, 1, {1, 0x30, 3, 0x45, 0, 1}, {{0x34, 0x54}}},
        DecodeCase{"Rle4BlockFromAnOddPosition", 4, 4, 1, {1, 0x70, 0, 3, 0xAB, 0xC0, 0, 1}, {{0x7A, 0xBC}}},
        DecodeCase{
            "Rle4BlockOfOddLength", 4, 8, 1, {0, 5, 0x12, 0x34, 0x50, 0, 3, 0x66, 0, 1}, {{0x12, 0x34, 0x56, 0x66}}},
        DecodeCase{"Rle4KeepsThePadNibble", 4, 3, 1, {4, 0x9A, 0, 1}, {{0x9A, 0x9A}}},
        DecodeCase{"Rle4RunBeyondTheRowIsCut", 4, 3, 2, {9, 0x9A, 0, 0, 1, 0x10, 0, 1}, {{0x9A, 0x9A}, {0x10}}},
        DecodeCase{"RunAboveTheTopRowFails", 8, 1, 1, {1, 1, 0, 0, 1, 2}, {}},
        DecodeCase{"DeltaAboveTheTopThenPixelFails", 8, 4, 2, {0, 2, 0, 5, 1, 1}, {}},
        DecodeCase{"BlockRunningPastTheStreamFails", 8, 8, 1, {0, 5, 1, 2}, {}},
        DecodeCase{"CutDeltaFails", 8, 8, 1, {0, 2, 1}, {}},
        DecodeCase{"Rle4BlockPastTheStreamFails", 4, 8, 1, {0, 7, 1, 2, 3}, {}}),
    [](const testing::TestParamInfo<DecodeCase> &i) { return std::string(i.param.name); });

// Expanding a plain image at 1, 4, 8 or 24 bits returns 0, keeps the block and stores no code.
TEST(ExpandRle, UncompressedImageIsLeftAsItIs) {
    TestHost t;
    for (std::int32_t bits : {1, 4, 8, 24}) {
        std::int32_t image = t.createImage({5, 2, bits});
        TestHost::Block before = t.block(image);
        t.clearError();
        EXPECT_EQ(t.call("ts_RLEtoDIB", {integer(image)}), 0);
        EXPECT_EQ(t.block(image), before);
        EXPECT_EQ(t.lastError(), 0);
        t.deleteImage(image);
    }
}

TEST(ExpandRle, AllocationFailuresLeaveTheStream) {
    TestHost t;
    // A 40-pixel, 3-row RLE4 image: a run of 40, end of line, a 3-pixel block in two bytes, end of
    // line and end of bitmap; its image size is the 12-byte stream.
    std::int32_t image =
        t.createImage({40, 3, 4, 2, 12}, rampPalette(16), {40, 0x12, 0, 0, 0, 3, 0x45, 0x60, 0, 0, 0, 1});
    ASSERT_NE(image, 0);
    TestHost::Block before = t.block(image);
    walkAllocations(
        t, [&] { return t.call("ts_RLEtoDIB", {integer(image)}) == 0; },
        [&](std::int64_t) {
            EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
            EXPECT_EQ(t.block(image), before);
        });
    // After the walk the image is fully expanded.
    EXPECT_EQ(t.block(image).compression(), 0u);
    t.deleteImage(image);
}

TEST(RleExports, ZeroAndUnknownHandlesAreNoImage) {
    TestHost t;
    std::int32_t gone = t.createImage({2, 2, 8});
    t.deleteImage(gone);
    // Handle 0, a deleted handle, -5 and the largest int are each refused by every export with -1
    // and ErrNoImage.
    for (const char *name : {"ts_DIBtoRLE", "ts_RLEtoDIB", "ts_IsRLE"})
        for (std::int32_t value : {0, gone, -5, 0x7FFFFFFF}) {
            SCOPED_TRACE(testing::Message() << name << " " << value);
            t.clearError();
            EXPECT_EQ(t.call(name, {integer(value)}), -1);
            EXPECT_EQ(t.lastError(), tessel::ErrNoImage);
        }
}

TEST(RleExports, MissingHandleIsTheHostsError) {
    TestHost t;
    // With the argument omitted, every export's call returns a positive value rather than -1.
    for (const char *name : {"ts_DIBtoRLE", "ts_RLEtoDIB", "ts_IsRLE"}) EXPECT_GT(t.call(name, {omitted()}), 0) << name;
}

} // namespace

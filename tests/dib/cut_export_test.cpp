/*
 * Exercises ts_CutDIB through the TestHost. Patterned images of every depth are cut with starts
 * that wrap and sizes that clamp or mirror, and each cut pixel is compared, through ts_PixelDIB,
 * with the source pixel the rules predict. Further tests check zero padding and spare bits, the
 * carried-over header and colour table, and compressed sources. They also check refused handles,
 * and that allocation failures leave the source untouched.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "alloc_walk.h"
#include "images.h"
#include "tessel/errors.h"
#include "testhost.h"

using namespace testhost;
using namespace dibtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads one pixel's value through ts_PixelDIB into a one-element int array.
std::int32_t colourAt(TestHost &t, std::int32_t image, std::int32_t x, std::int32_t y) {
    Variable &result = t.intArray(1);
    t.call("ts_PixelDIB", {integer(image), integer(x), integer(y), variable(result)});
    return TestHost::intAt(result, 0);
}

std::int32_t cut(TestHost &t, std::int32_t image, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    // The result starts at 777, so a failed cut is seen to write its 0 handle.
    Variable &result = t.ints({777});
    std::int32_t r =
        t.call("ts_CutDIB", {integer(image), integer(x), integer(y), integer(w), integer(h), variable(result)});
    std::int32_t handle = TestHost::intAt(result, 0);
    // The export returns 0 exactly when it produced a non-zero handle and -1 otherwise, and the
    // result variable stays an int.
    EXPECT_EQ(r, handle ? 0 : -1);
    EXPECT_EQ(result.rec.type, HOST_TYPE_INT);
    return handle;
}

// An image of every depth with distinct-ish pixels everywhere (palette indices cycling).
std::int32_t patterned(TestHost &t, std::int32_t bits, std::int32_t width, std::int32_t height) {
    std::int32_t stride = strideOf(width, bits);
    std::vector<Bytes> rows;
    for (std::int32_t y = 0; y < height; ++y) {
        // (width * bits + 7) / 8 counts the bytes that carry pixels, e.g. 11 pixels at 1 bit need
        // 2 bytes.
        Bytes row = runnyBytes(std::size_t((width * bits + 7) / 8), std::uint32_t(y * 31 + bits));
        for (std::size_t i = 0; i < row.size(); i += 3)
            row[i] = std::uint8_t(i * 7 + std::size_t(y));                              // break long runs
        // For example, 11 pixels at 1 bit use 3 bits of the last byte; 0xFF00 >> 3 is 0x1FE0,
        // whose low byte 0xE0 keeps just those 3 bits.
        if (width * bits % 8) row.back() &= std::uint8_t(0xFF00 >> (width * bits % 8)); // unused low bits zero
        rows.push_back(row);
    }
    // Only depths up to 8 get a ramp palette of 2^bits entries; deeper images get none.
    std::vector<std::int32_t> palette = bits <= 8 ? rampPalette(1 << bits) : std::vector<std::int32_t>{};
    return t.createImage({width, height, bits}, palette, padRows(rows, stride));
}

struct Rect {
    std::int32_t x, y, w, h;
};

// Where a pixel of the cut comes from, worked out from the rules for position, size and mirror.
void expectCutOf(TestHost &t, std::int32_t image, std::int32_t width, std::int32_t height, Rect r, std::int32_t made) {
    // The start wraps into the image, negative values included: x = -25 with width 11 gives -3 +
    // 11 = 8.
    std::int32_t x = ((r.x % width) + width) % width, y = ((r.y % height) + height) % height;
    std::int32_t restW = width - x, restH = height - y;
    // A zero or too-large size takes the rest of the image from the start, and a size below minus
    // that rest is clamped to it. A negative size mirrors along its axis; e.g. {9, 0, -2, 0} gives
    // columns 10 then 9 over all 7 rows.
    std::int32_t w = r.w == 0 || r.w > restW ? restW : r.w < -restW ? -restW : r.w;
    std::int32_t h = r.h == 0 || r.h > restH ? restH : r.h < -restH ? -restH : r.h;
    TestHost::Block b = t.block(made);
    ASSERT_EQ(b.width(), std::abs(w));
    ASSERT_EQ(b.height(), std::abs(h));
    for (std::int32_t j = 0; j < std::abs(h); ++j)
        for (std::int32_t k = 0; k < std::abs(w); ++k) {
            // When mirrored, column k reads from the far end of the span: with x 2 and w -3, k = 0
            // reads column 4.
            std::int32_t sx = w > 0 ? x + k : x + std::abs(w) - 1 - k, sy = h > 0 ? y + j : y + std::abs(h) - 1 - j;
            ASSERT_EQ(colourAt(t, made, k, j), colourAt(t, image, sx, sy)) << "cut pixel " << k << "," << j;
        }
}

// The cases cover the whole image, plain and mirrored inner rectangles, full negative sizes (a
// half turn), wrapping starts such as -1 and 11, oversized sizes of both signs, and single rows or
// columns.
const Rect Rects[] = {{0, 0, 0, 0},    {2, 1, 3, 2},     {2, 1, -3, -2},   {1, 2, -4, 3},
                      {0, 0, -11, -7}, {-1, -1, 0, 0},   {3, 2, 100, 100}, {3, 2, -100, -100},
                      {11, 7, 2, 2},   {-25, 16, 5, -1}, {5, 0, 1, 7},     {9, 0, -2, 0}};

class CutDepths : public testing::TestWithParam<std::int32_t> {};

TEST_P(CutDepths, PixelsComeFromTheClampedMirroredRectangle) {
    const std::int32_t bits = GetParam(), width = 11, height = 7;
    TestHost t;
    std::int32_t image = patterned(t, bits, width, height);
    ASSERT_NE(image, 0);
    TestHost::Block before = t.block(image);
    for (const Rect &r : Rects) {
        SCOPED_TRACE(testing::Message() << "cut " << r.x << "," << r.y << " " << r.w << "x" << r.h);
        std::int32_t made = cut(t, image, r.x, r.y, r.w, r.h);
        ASSERT_NE(made, 0);
        expectCutOf(t, image, width, height, r, made);
        TestHost::Block b = t.block(made);
        // used counts the bytes that carry pixels; every byte from used up to the stride must be
        // zero.
        std::int32_t stride = strideOf(b.width(), bits), used = (b.width() * bits + 7) / 8;
        for (std::int32_t j = 0; j < b.height(); ++j) // padding (and unused low bits) stay zero
            for (std::int32_t i = used; i < stride; ++i) ASSERT_EQ(b.pixels()[j * stride + i], 0);
        // At 1 and 4 bits a partly used last byte must have its low 8 - width * bits % 8 bits
        // clear; e.g. width 3 at 4 bits gives the mask 0x0F.
        if (bits < 8 && b.width() * bits % 8) {
            for (std::int32_t j = 0; j < b.height(); ++j)
                ASSERT_EQ(b.pixels()[j * stride + used - 1] & ((1 << (8 - b.width() * bits % 8)) - 1), 0);
        }
        t.deleteImage(made);
    }
    // None of the cuts changed the source block.
    EXPECT_EQ(t.block(image), before);
    t.deleteImage(image);
}

INSTANTIATE_TEST_SUITE_P(Cut, CutDepths, testing::Values(1, 4, 8, 16, 24, 32),
                         [](const testing::TestParamInfo<std::int32_t> &i) {
                             return std::to_string(i.param) + "Bits";
                         });

TEST(CutDIB, WholeImageIsAnIdenticalCopy) {
    TestHost t;
    for (std::int32_t bits : {1, 8, 24}) {
        std::int32_t image = patterned(t, bits, 13, 5);
        std::int32_t made = cut(t, image, 0, 0, 0, 0);
        // A zero-sized cut at 0,0 copies header, table and pixels byte for byte, at 1, 8 and 24
        // bits.
        EXPECT_EQ(t.block(made), t.block(image));
        t.deleteImage(made);
        t.deleteImage(image);
    }
}

TEST(CutDIB, HalfTurnWithNegativeFullSizes) {
    TestHost t;
    std::int32_t image = t.createImage({3, 2, 8}, rampPalette(256), padRows({{1, 2, 3}, {4, 5, 6}}, 4));
    // Negative full sizes reverse both rows and columns: 1,2,3 over 4,5,6 becomes 6,5,4 over
    // 3,2,1.
    std::int32_t made = cut(t, image, 0, 0, -3, -2);
    TestHost::Block b = t.block(made);
    EXPECT_EQ(Bytes(b.pixels(), b.pixels() + 8), padRows({{6, 5, 4}, {3, 2, 1}}, 4));
    t.deleteImage(made);
    t.deleteImage(image);
}

TEST(CutDIB, HeaderKeepsTheSourcesFieldsAndColourTable) {
    TestHost t;
    // A 4-bit image with non-zero extra header fields, so carrying them over is visible.
    std::int32_t image = t.createImage({9, 4, 4, 0, 0, 3780, 2835, 16, 5}, rampPalette(16));
    std::int32_t made = cut(t, image, 1, 1, 4, 2);
    TestHost::Block a = t.block(image), b = t.block(made);
    EXPECT_EQ(b.headerBytes, a.headerBytes);
    // Bytes 12 to 16 hold planes and bit count, and from byte 24 on come the resolutions, colour
    // counts and table; all of these must match, while width, height, compression and image size
    // may differ.
    EXPECT_EQ(Bytes(b.bytes.begin() + 12, b.bytes.begin() + 16), Bytes(a.bytes.begin() + 12, a.bytes.begin() + 16));
    EXPECT_EQ(Bytes(b.bytes.begin() + 24, b.bytes.begin() + b.headerBytes),
              Bytes(a.bytes.begin() + 24, a.bytes.begin() + a.headerBytes));
    std::uint32_t sizeImage;
    std::memcpy(&sizeImage, b.bytes.data() + 20, 4);
    EXPECT_EQ(sizeImage, b.imageBytes);
    // A 4 x 2 cut at 4 bits has 2 bytes per row, padded to 4, so 8 bytes.
    EXPECT_EQ(b.imageBytes, 8u);
    t.deleteImage(made);
    t.deleteImage(image);
}

TEST(CutDIB, CompressedSourceGivesACompressedCut) {
    TestHost t;
    for (std::int32_t bits : {4, 8}) {
        std::int32_t plain = patterned(t, bits, 21, 6);
        std::int32_t packed = cut(t, plain, 0, 0, 0, 0);
        ASSERT_EQ(t.call("ts_DIBtoRLE", {integer(packed)}), 0);
        TestHost::Block before = t.block(packed);
        // The same mirrored rectangle is cut from the compressed copy and from the plain image, so
        // expanding the first must give the second.
        std::int32_t fromPacked = cut(t, packed, 3, 1, -9, 4), fromPlain = cut(t, plain, 3, 1, -9, 4);
        EXPECT_EQ(t.block(packed), before);
        EXPECT_EQ(t.call("ts_IsRLE", {integer(fromPacked)}), 0);
        ASSERT_EQ(t.call("ts_RLEtoDIB", {integer(fromPacked)}), 0);
        EXPECT_EQ(t.block(fromPacked), t.block(fromPlain));
        for (std::int32_t h : {plain, packed, fromPacked, fromPlain}) t.deleteImage(h);
    }
}

TEST(CutDIB, MissingImageIsNoImage) {
    TestHost t;
    std::int32_t image = t.createImage({2, 2, 8});
    t.deleteImage(image);
    // Handle 0 and a deleted handle both give no cut and ErrNoImage.
    for (std::int32_t value : {0, image}) {
        t.clearError();
        EXPECT_EQ(cut(t, value, 0, 0, 0, 0), 0);
        EXPECT_EQ(t.lastError(), tessel::ErrNoImage);
    }
}

TEST(CutDIB, AllocationFailuresFreeEverything) {
    TestHost t;
    std::int32_t plain = patterned(t, 8, 30, 9);
    std::int32_t packed = cut(t, plain, 0, 0, 0, 0);
    ASSERT_EQ(t.call("ts_DIBtoRLE", {integer(packed)}), 0);
    // Both a plain and an RLE8 source are walked; every failure must report ErrOutOfMemory and
    // leave that source as it was.
    for (std::int32_t image : {plain, packed}) {
        TestHost::Block before = t.block(image);
        std::int32_t made = 0;
        walkAllocations(
            t,
            [&] {
                made = cut(t, image, 4, 2, -20, 5);
                return made != 0;
            },
            [&](std::int64_t) {
                EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
                EXPECT_EQ(t.block(image), before);
            });
        // made holds the handle from the last, successful attempt.
        t.deleteImage(made);
    }
    t.deleteImage(plain);
    t.deleteImage(packed);
}

} // namespace

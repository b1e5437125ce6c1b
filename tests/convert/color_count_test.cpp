#include <gtest/gtest.h>

#include <random>
#include <set>

#include "alloc_walk.h"
#include "convert/color_count.h"
#include "images.h"
#include "tessel/errors.h"
#include "testhost.h"

using namespace testhost;
using namespace convtest;

namespace {

std::int32_t colorDib(TestHost &t, std::int32_t handle) { return -t.call("ts_ColorDIB", {integer(handle)}); }

TEST(ColorDIB, CountsPixelValuesByDepth) {
    TestHost t;
    struct Case {
        const char *what;
        std::initializer_list<std::int32_t> header;
        std::vector<std::int32_t> palette;
        std::vector<std::uint8_t> pixels;
        std::int32_t count;
    };
    const Case cases[] = {
        {"1 bit, all index 0", {9, 2, 1}, {0x123456, 0x123456}, {0, 0, 0, 0, 0, 0x7F, 0, 0}, 1},
        // the second row's bit after the width does not count
        {"1 bit, both indices of one colour", {9, 2, 1}, {0x123456, 0x123456}, {0, 0x80, 0, 0, 0, 0, 0, 0}, 2},
        {"4 bits, all sixteen", {16, 1, 4}, {}, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, 16},
        {"4 bits, indices 0 and 15", {3, 1, 4}, {}, {0x0F, 0x0F, 0, 0}, 2},
        {"8 bits", {5, 1, 8}, {}, {7, 7, 200, 3, 200, 0, 0, 0}, 3},
        {"16 bits, bit 15 ignored", {2, 1, 16}, {}, {0x00, 0x00, 0x00, 0x80}, 1},
        {"16 bits, two values", {3, 1, 16}, {}, {0x01, 0x00, 0x01, 0x80, 0x02, 0x00, 0, 0}, 2},
        {"24 bits, one colour", {2, 2, 24}, {}, std::vector<std::uint8_t>(16, 0x42), 1},
        {"32 bits, top byte ignored", {3, 1, 32}, {}, {1, 2, 3, 0x00, 1, 2, 3, 0xAA, 1, 2, 3, 0xFF}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::int32_t image = t.createImage(c.header, c.palette, c.pixels);
        ASSERT_NE(image, 0);
        TestHost::Block before = t.block(image);
        EXPECT_EQ(colorDib(t, image), c.count);
        EXPECT_EQ(t.block(image), before);
        t.deleteImage(image);
    }
}

TEST(ColorDIB, ThreeHundredColours) {
    TestHost t;
    std::vector<std::uint32_t> colours = randomColours(300, 40 * 20, 5);
    std::int32_t image = t.createImage({40, 20, 24}, {}, packColours(40, 20, colours));
    EXPECT_EQ(colorDib(t, image), 300);
    t.deleteImage(image);
}

// RLE8: 3 x 2, rows "5 5 9" and "1 2 3"; counted on an expanded copy, the image stays compressed.
const std::vector<std::uint8_t> rle8 = {2, 5, 1, 9, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1};

TEST(ColorDIB, RunLengthImageIsCountedOnACopy) {
    TestHost t;
    std::int32_t image = t.createImage({3, 2, 8, 1, std::int32_t(rle8.size())}, {}, rle8);
    ASSERT_NE(image, 0);
    TestHost::Block before = t.block(image);
    EXPECT_EQ(colorDib(t, image), 5);
    EXPECT_EQ(t.block(image), before);
    t.deleteImage(image);
}

TEST(ColorDIB, NoImageCountsZero) {
    TestHost t;
    for (std::int32_t value : {0, 12345, -7}) {
        t.clearError();
        EXPECT_EQ(t.call("ts_ColorDIB", {integer(value)}), 0);
        EXPECT_EQ(t.lastError(), tessel::ErrNoImage);
    }
    EXPECT_EQ(t.call("ts_ColorDIB", {omitted()}), tshost::HostErrMissing);
}

TEST(ColorDIB, AllocationFailures) {
    TestHost t;
    // A set that cannot be allocated gives 0 and leaves the error word alone.
    std::int32_t image = t.createImage({8, 8, 24});
    std::int32_t count = -1;
    walkAllocations(
        t,
        [&] {
            t.clearError();
            count = colorDib(t, image);
            return count != 0;
        },
        [&](std::int64_t) { EXPECT_EQ(t.lastError(), 0); });
    EXPECT_EQ(count, 1);
    t.deleteImage(image);
    // The copy of a run-length image that cannot be made reports its own code.
    std::int32_t rle = t.createImage({3, 2, 8, 1, std::int32_t(rle8.size())}, {}, rle8);
    TestHost::Block before = t.block(rle);
    walkAllocations(
        t, [&] { return colorDib(t, rle) == 5; },
        [&](std::int64_t) {
            EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
            EXPECT_EQ(t.block(rle), before);
        });
    t.deleteImage(rle);
}

// Bit-field images against a count made with std::set, over every kind of set the counter uses.
TEST(CountColors, BitFieldMasksAgainstAPlainSet) {
    struct Case {
        const char *what;
        int bits;
        std::vector<std::uint32_t> masks;
        std::uint32_t valueMask;
    };
    const Case cases[] = {
        {"16 bits 5-6-5", 16, {0xF800, 0x07E0, 0x001F}, 0xFFFF},
        {"16 bits 4-4-4", 16, {0x0F00, 0x00F0, 0x000F}, 0x0FFF},
        {"32 bits 8-8-8", 32, {0xFF0000, 0xFF00, 0xFF}, 0xFFFFFF},
        {"32 bits in the top bytes", 32, {0xFF000000, 0x00FF0000, 0x0000FF00}, 0xFFFFFF00},
        {"32 bits 10-10-10", 32, {0x3FF00000, 0x000FFC00, 0x000003FF}, 0x3FFFFFFF},
        {"32 bits all bits", 32, {0xFFFFFFFF, 0, 1}, 0xFFFFFFFF},
        {"32 bits zero masks", 32, {0, 0, 0}, 0},
    };
    std::mt19937 rng(7);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int w = 61, h = 37;
        std::vector<std::uint32_t> values(std::size_t(w) * h);
        for (auto &v : values) v = (rng() & 0x8000001F) * 0x10101 ^ rng() % 5; // many repeats
        if (c.bits == 16)
            for (auto &v : values) v &= 0xFFFF;
        std::set<std::uint32_t> seen;
        for (std::uint32_t v : values) seen.insert(v & c.valueMask);
        tessel::DibPtr dib = makeDib({.width = w,
                                      .height = h,
                                      .bits = c.bits,
                                      .compression = 3,
                                      .masks = c.masks,
                                      .pixels = packValues(w, h, c.bits, values)});
        ASSERT_TRUE(dib);
        EXPECT_EQ(tessel::countColors(dib.get()), seen.size());
    }
}

TEST(CountColors, CheckedCountAndNoImage) {
    tessel::DibPtr dib = makeDib({.width = 4, .height = 4, .bits = 24});
    std::uint32_t count = 99;
    EXPECT_TRUE(tessel::countColoursUpTo(dib.get(), 1000, &count));
    EXPECT_EQ(count, 1u);
    // Counting may stop once the limit is passed; the count then only says "more".
    std::vector<std::uint32_t> colours = randomColours(3000, 100 * 60, 4);
    tessel::DibPtr many = makeDib({.width = 100, .height = 60, .bits = 24, .pixels = packColours(100, 60, colours)});
    EXPECT_TRUE(tessel::countColoursUpTo(many.get(), 256, &count));
    EXPECT_GT(count, 256u);
    EXPECT_LE(count, 3000u);
    EXPECT_TRUE(tessel::countColoursUpTo(many.get(), 5000, &count));
    EXPECT_EQ(count, 3000u);
    EXPECT_EQ(tessel::countColors(many.get()), 3000u);
    tessel::DibHandle *none = nullptr;
    EXPECT_EQ(tessel::countColors(none), 0u);
}

} // namespace

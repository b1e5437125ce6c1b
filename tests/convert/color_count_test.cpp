// The colour counter on images of every mask shape, against a plain set.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "convert/color_count.h"
#include "images.h"

using namespace convtest;

namespace {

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

// Small images of every width and height up to a few more than the counter's four bands and
// a row's word, each pixel depth, against std::set: rows left over after the bands, the last
// pixel of a row (read on its own, also where it ends the block) and counts stopped at a limit.
TEST(CountColors, EveryShapeAgainstAPlainSet) {
    std::mt19937 rng(11);
    for (int bits : {16, 24, 32})
        for (int h = 1; h <= 9; ++h)
            for (int w = 1; w <= 9; ++w) {
                SCOPED_TRACE(std::to_string(bits) + " bits " + std::to_string(w) + " x " + std::to_string(h));
                std::vector<std::uint32_t> values(std::size_t(w) * h);
                for (auto &v : values) v = (rng() % 6) * 0x10203 & (bits == 16 ? 0x7FFF : 0xFFFFFF);
                std::set<std::uint32_t> seen(values.begin(), values.end());
                tessel::DibPtr dib =
                    makeDib({.width = w, .height = h, .bits = bits, .pixels = packValues(w, h, bits, values)});
                ASSERT_TRUE(dib);
                EXPECT_EQ(tessel::countColors(dib.get()), seen.size());
                std::uint32_t count = 0;
                EXPECT_TRUE(tessel::countColoursUpTo(dib.get(), 2, &count));
                if (seen.size() <= 2)
                    EXPECT_EQ(count, seen.size());
                else
                    EXPECT_GT(count, 2u);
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

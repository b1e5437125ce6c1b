#include <gtest/gtest.h>

#include <vector>

#include "convert/median_cut.h"
#include "hostapi/script_records.h"

namespace {

// The median cut's steps on small histograms worked by hand.
tessel::ColorCell cell(std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint32_t count) {
    return tessel::ColorCell{b, g, r, count};
}

TEST(MedianCut, SplitsAtTheShortestPrefixReachingHalfThePixels) {
    // green has the largest extent; sorted by green the counts are 1, 1, 10.
    tessel::ColorCell cells[3] = {cell(0, 90, 0, 10), cell(0, 0, 0, 1), cell(0, 40, 0, 1)};
    tessel::ColorBox boxes[256];
    int count = tessel::cutBoxes(cells, 3, 12, false, boxes);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(boxes[0].pixels, 10u);
    EXPECT_EQ(boxes[0].cells, 1u);
    EXPECT_EQ(cells[boxes[0].start].green, 90);
    EXPECT_EQ(boxes[1].pixels, 1u);
    EXPECT_EQ(boxes[2].pixels, 1u);
}

TEST(MedianCut, WeightedExtentsChangeTheAxis) {
    // red extent 10, green extent 6: red plainly; green when weighted (6*601 > 10*306).
    for (std::int32_t option : {0, 1}) {
        tessel::ColorCell cells[4] = {cell(0, 0, 0, 5), cell(0, 6, 10, 5), cell(0, 6, 0, 5), cell(0, 0, 10, 5)};
        tessel::ColorBox boxes[256];
        ASSERT_EQ(tessel::cutBoxes(cells, 4, 20, tessel::decodePaletteOption(option).weighExtents, boxes), 4);
        // after the first split the lower box holds the two cells with the small value on the axis
        tessel::ColorCell sorted[4];
        std::copy(cells, cells + 4, sorted);
        const bool byGreen = option == 1;
        EXPECT_EQ(byGreen ? sorted[0].green + sorted[1].green : sorted[0].red + sorted[1].red, 0);
    }
}

TEST(MedianCut, BoxColours) {
    tessel::ColorCell cells[3] = {cell(0, 0, 0, 3), cell(255, 8, 16, 1), cell(66, 33, 99, 0)};
    tessel::ColorBox box{0, 4, 2};
    auto rgb = [](tessel::RgbQuad q) { return std::vector<int>{q.blue, q.green, q.red}; };
    EXPECT_EQ(rgb(tessel::boxColor(cells, box, tessel::decodePaletteOption(0).colour)),
              (std::vector<int>{128, 4, 8})); // middle
    EXPECT_EQ(rgb(tessel::boxColor(cells, box, tessel::decodePaletteOption(0x100).colour)),
              (std::vector<int>{128, 4, 8})); // mean of cells
    EXPECT_EQ(rgb(tessel::boxColor(cells, box, tessel::decodePaletteOption(0x200).colour)),
              (std::vector<int>{64, 2, 4})); // by pixels
    EXPECT_EQ(rgb(tessel::boxColor(cells, box, tessel::decodePaletteOption(0xFF01).colour)),
              (std::vector<int>{128, 4, 8})); // other: middle
}

TEST(MedianCut, FiveBitLevels) {
    EXPECT_EQ(tessel::widen5(0), 0);
    EXPECT_EQ(tessel::widen5(1), 8);
    EXPECT_EQ(tessel::widen5(16), 132);
    EXPECT_EQ(tessel::widen5(31), 255);
    EXPECT_EQ(tessel::narrow5(4), 0);
    EXPECT_EQ(tessel::narrow5(5), 1);
    EXPECT_EQ(tessel::narrow5(255), 31);
    for (unsigned c = 0; c < 32; ++c) EXPECT_EQ(tessel::narrow5(tessel::widen5(c)), c);
    EXPECT_EQ(tessel::colorKey(255, 0, 8), 1u << 10 | 31u);
}

} // namespace

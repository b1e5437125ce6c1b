// Pieces of the PNG codec tested on their own: the comment's line ends, the widening of 2-bit
// rows and the grey tables.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "codecs/png.h"
#include "codecs/png_common.h"

namespace {

TEST(PngWriteEx, NormaliseLineEnds) {
    // Only a CR followed by LF collapses to LF; a lone CR stays, so "a\r\r\nb" keeps its first CR
    // and becomes "a\r\nb".
    const std::pair<const char *, const char *> cases[] = {
        {"", ""}, {"\r\n", "\n"}, {"\r", "\r"}, {"a\r\r\nb", "a\r\nb"}, {"\n\r", "\n\r"}, {"x\r\ny\r\n", "x\ny\n"}};
    for (const auto &[in, out] : cases) {
        std::string s = in;
        // The text shrinks in place, so the result is read up to its new terminating zero.
        tessel::normaliseLineEnds(s.data());
        EXPECT_STREQ(s.c_str(), out);
    }
}

TEST(PngRead, WidenTwoBitRowMapsEveryValue) {
    png_row_info row{};
    row.width = 7;
    row.bit_depth = 2;
    row.channels = 1;
    row.pixel_depth = 2;
    // Seven 2-bit pixels 0, 1, 2, 3, 3, 2, 1; four bytes are given because the widened row needs
    // ceil(7 * 4 / 8) = 4.
    std::uint8_t data[4] = {0b00011011, 0b11100100, 0, 0};
    tessel::widenTwoBitRow(nullptr, &row, data);
    // Each value keeps its number as a 4-bit nibble, and the eighth nibble, past the width, is 0.
    EXPECT_EQ(data[0], 0x01);
    EXPECT_EQ(data[1], 0x23);
    EXPECT_EQ(data[2], 0x32);
    EXPECT_EQ(data[3], 0x10);
    EXPECT_EQ(row.bit_depth, 4);
    EXPECT_EQ(row.pixel_depth, 4);
    EXPECT_EQ(row.rowbytes, 4u);
}

TEST(PngRead, GreyRampSteps) {
    for (int d : {1, 2, 4, 8}) {
        tessel::RgbQuad q[256];
        png_color c[256];
        tessel::greyRamp(d, q, c);
        int n = 1 << d;
        EXPECT_EQ(q[n - 1].red, 255);
        // Steps are 255 / (n - 1): 255, 85, 17 and 1 for depths 1, 2, 4 and 8.
        EXPECT_EQ(c[1].green, 255 / (n - 1));
        EXPECT_EQ(q[1].reserved, 0);
    }
}

} // namespace

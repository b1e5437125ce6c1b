// The pixel reader's pieces: mask widths, channel widening under its one rule, stored masks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"
#include "dib/pixel.h"
#include "images.h"

using namespace dibtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(MaskWidth, FirstClearBitAboveBitZero) {
    // The width is the index of the lowest clear bit above bit 0, or 32 when bits 1 to 31 are all
    // set; bit 0 is not looked at, so 0, 0x5 and 0x3E0 give 1 and 0xFFFFFFFE gives 32.
    const std::pair<std::uint32_t, unsigned> cases[] = {
        {0, 1},      {1, 1},           {0x1F, 5},        {0x3F, 6},        {0x3E0, 1},
        {0x7FF, 11}, {0xFFFFFFFF, 32}, {0xFFFFFFFE, 32}, {0x7FFFFFFF, 31}, {0x5, 1}};
    for (auto [mask, width] : cases) EXPECT_EQ(tessel::maskWidth(mask), width) << std::hex << mask;
}

struct WidenCase {
    const char *name;
    std::uint32_t value, mask;
    unsigned shift;
    std::uint8_t widened;
};

class WidenChannel : public ::testing::TestWithParam<WidenCase> {};

TEST_P(WidenChannel, RoundsAndNeverMisbehaves) {
    const WidenCase &c = GetParam();
    EXPECT_EQ(tessel::makeChannelWidener(c.mask, c.shift)(c.value), c.widened);
}

// Widening is trunc(255 / max * v + 0.5) with max the shifted mask: one unit of a 5-bit mask gives
// 8.7, so 8; one of a 6-bit mask 4.55, so 4; the top bit of a full word 128. A zero mask, a shift
// of 32, or a mask with nothing above its shift gives 0.
INSTANTIATE_TEST_SUITE_P(
    Channels, WidenChannel,
    ::testing::Values(WidenCase{"red555Full", 0x7FFF, 0x7C00, 10, 255}, WidenCase{"blueOne", 0x0001, 0x001F, 0, 8},
                      WidenCase{"green565One", 0x0020, 0x07E0, 5, 4}, WidenCase{"green565Full", 0x07E0, 0x07E0, 5, 255},
                      WidenCase{"wholeWord", 0x80000000u, 0xFFFFFFFFu, 0, 128}, WidenCase{"zeroMask", 0xFFFF, 0, 0, 0},
                      WidenCase{"shiftOutOfRange", 0xFFFFFFFF, 0xF0, 32, 0},
                      WidenCase{"nothingAboveTheShift", 0xFFFFFFFF, 0x0F, 4, 0},
                      WidenCase{"holesInTheMask", 0xFFFFFFFF, 0x101, 0, 255}), // v never exceeds max
    [](const ::testing::TestParamInfo<WidenCase> &i) { return std::string(i.param.name); });

// Bit-field images with their masks, made directly (the export cannot give masks).
tessel::DibPtr bitfields(std::uint16_t bits, std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                         const Bytes &row) {
    // 40 bytes of header then the red, green and blue masks; compression 3 marks bit fields, and
    // the width is the row's byte count over bytes per pixel.
    std::uint8_t header[52] = {};
    tessel::BitmapInfoHeader h{40, std::int32_t(row.size() / (bits / 8)), 1, 1, bits, 3, 0, 0, 0, 0, 0};
    std::memcpy(header, &h, 40);
    const std::uint32_t masks[3] = {red, green, blue};
    std::memcpy(header + 40, masks, 12);
    Bytes rows = padRows({row}, strideOf(h.biWidth, bits));
    return tessel::createDib(header, rows.data());
}

TEST(ReadPixel, StoredMasksAndTheirShifts) {
    // The row is the little-endian words 0x0020, 0xFFFF and 0x081F. readPixel's result holds blue
    // in its top byte and red in its low byte, so 0x081F, blue 31 and red 1, gives 0xFF0008.
    tessel::DibPtr rgb565 = bitfields(16, 0xF800, 0x07E0, 0x001F, {0x20, 0x00, 0xFF, 0xFF, 0x1F, 0x08});
    ASSERT_TRUE(rgb565);
    EXPECT_EQ(tessel::readPixel(rgb565.get(), 0, 0), 0x000400); // green 1 -> 4
    EXPECT_EQ(tessel::readPixel(rgb565.get(), 1, 0), 0xFFFFFF);
    EXPECT_EQ(tessel::readPixel(rgb565.get(), 2, 0), 0xFF0008); // blue 31, red 1 -> 8
    tessel::ChannelMasks m = tessel::channelMasks(rgb565.get());
    // Green's shift is the width of the blue mask 0x1F, 5, and red's that of blue | green, 0x7FF,
    // 11.
    EXPECT_EQ(m.greenShift, 5u);
    EXPECT_EQ(m.redShift, 11u);

    tessel::DibPtr zero = bitfields(32, 0, 0, 0, {0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(tessel::readPixel(zero.get(), 0, 0), 0);
    tessel::DibPtr full = bitfields(32, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(tessel::readPixel(full.get(), 0, 0), 0xFF0000); // blue and green shift out of range
}

} // namespace

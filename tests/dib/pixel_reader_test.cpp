// One rule for bit-field channels, checked once over the mask shapes that go wrong: every reader
// of 16/32-bit pixels (the single-pixel read, the row reader, the 24-bit conversion and the
// filters' widening) gives what the rule computes independently here.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "convert/to24bit.h"
#include "core/dib.h"
#include "dib/pixel.h"
#include "filters/for_each_color.h"

namespace {

struct MaskShape {
    const char *name;
    std::uint16_t bits;
    std::uint32_t red, green, blue;
};

// The rule, written out: shifts from the masks below a channel; a channel with nothing above its
// shift, or shifted by 32 or more, reads as 0.
unsigned firstClearAbove(std::uint32_t m) {
    unsigned n = 1;
    while (n < 32 && ((m >> n) & 1u)) ++n;
    return n;
}

std::uint8_t expected(std::uint32_t pixel, std::uint32_t mask, unsigned shift) {
    if (shift >= 32 || (mask >> shift) == 0) return 0;
    const double max = double(mask >> shift);
    return std::uint8_t(std::uint32_t(255.0 / max * double((pixel & mask) >> shift) + 0.5));
}

const std::uint32_t Pixels[] = {0,           0xFFFFFFFFu, 0x12345678u, 0x80000001u,
                                0x7FFFFFFFu, 0xAAAA5555u, 0x0000F00Fu, 0x00FF00FFu};
constexpr std::int32_t Width = sizeof Pixels / sizeof Pixels[0];

tessel::DibPtr image(const MaskShape &s) {
    std::uint8_t header[52] = {};
    tessel::BitmapInfoHeader h{40, Width, 1, 1, s.bits, tessel::BiBitfields, 0, 0, 0, 0, 0};
    std::memcpy(header, &h, 40);
    const std::uint32_t masks[3] = {s.red, s.green, s.blue};
    std::memcpy(header + 40, masks, 12);
    std::vector<std::uint8_t> row(std::size_t(Width) * 4 + 4, 0);
    for (std::int32_t x = 0; x < Width; ++x)
        std::memcpy(row.data() + std::size_t(x) * (s.bits / 8), &Pixels[x], s.bits / 8);
    return tessel::createDib(header, row.data());
}

std::uint32_t stored(const MaskShape &s, std::int32_t x) { return s.bits == 16 ? Pixels[x] & 0xFFFF : Pixels[x]; }

tessel::BgrPixel rule(const MaskShape &s, std::uint32_t pixel) {
    const unsigned greenShift = firstClearAbove(s.blue), redShift = firstClearAbove(s.blue | s.green);
    return {expected(pixel, s.blue, 0), expected(pixel, s.green, greenShift), expected(pixel, s.red, redShift)};
}

class MaskShapes : public ::testing::TestWithParam<MaskShape> {};

TEST_P(MaskShapes, SinglePixelsFollowTheRule) {
    const MaskShape &s = GetParam();
    tessel::DibPtr dib = image(s);
    ASSERT_TRUE(dib);
    for (std::int32_t x = 0; x < Width; ++x) {
        const tessel::BgrPixel want = rule(s, stored(s, x));
        EXPECT_EQ(tessel::readPixel(dib.get(), x, 0), std::int32_t(tessel::toColourRef(want).value)) << x;
    }
}

TEST_P(MaskShapes, RowsFollowTheRule) {
    const MaskShape &s = GetParam();
    tessel::DibPtr dib = image(s);
    ASSERT_TRUE(dib);
    tessel::PixelReader reader;
    ASSERT_TRUE(tessel::preparePixelReader(dib.get(), &reader));
    std::uint8_t bgr[3 * Width];
    tessel::readBgrRow(reader, dib->bits, Width, bgr);
    for (std::int32_t x = 0; x < Width; ++x) {
        const tessel::BgrPixel want = rule(s, stored(s, x));
        EXPECT_EQ((tessel::BgrPixel{bgr[3 * x], bgr[3 * x + 1], bgr[3 * x + 2]}), want) << x;
    }
}

TEST_P(MaskShapes, TheConversionTo24BitsFollowsTheRule) {
    const MaskShape &s = GetParam();
    tessel::DibPtr dib = image(s);
    ASSERT_TRUE(dib);
    ASSERT_TRUE(tessel::convertTo24Bit(dib.get()));
    for (std::int32_t x = 0; x < Width; ++x) {
        const std::uint8_t *p = dib->bits + 3 * x;
        EXPECT_EQ((tessel::BgrPixel{p[0], p[1], p[2]}), rule(s, stored(s, x))) << x;
    }
}

TEST_P(MaskShapes, TheFiltersSeeTheRule) {
    const MaskShape &s = GetParam();
    tessel::DibPtr dib = image(s);
    ASSERT_TRUE(dib);
    std::vector<tessel::BgrPixel> seen;
    tessel::forEachColor(dib.get(), [&](std::uint8_t &r, std::uint8_t &g, std::uint8_t &b) {
        seen.push_back({b, g, r});
        return false;
    });
    ASSERT_EQ(seen.size(), std::size_t(Width));
    for (std::int32_t x = 0; x < Width; ++x) EXPECT_EQ(seen[std::size_t(x)], rule(s, stored(s, x))) << x;
}

INSTANTIATE_TEST_SUITE_P(Bitfields, MaskShapes,
                         ::testing::Values(MaskShape{"zero", 32, 0, 0, 0}, MaskShape{"zero16", 16, 0, 0, 0},
                                           MaskShape{"topBitAlone", 32, 0x80000000u, 0x7FFFFF00u, 0xFFu},
                                           MaskShape{"shiftedOut", 32, 0xFF00u, 0xFFFFFF00u, 0xFFu},
                                           MaskShape{"nothingAboveShift", 32, 0x0Fu, 0xF0u, 0xFFu},
                                           MaskShape{"wider1010", 32, 0x3FF00000u, 0xFFC00u, 0x3FFu},
                                           MaskShape{"wide32", 32, 0xFFFFFFFFu, 0, 0},
                                           MaskShape{"overlapping", 16, 0x0FF0u, 0x00FFu, 0x000Fu},
                                           MaskShape{"holes", 16, 0xF000u, 0x0F00u, 0x0101u},
                                           MaskShape{"rgb565", 16, 0xF800u, 0x07E0u, 0x001Fu},
                                           MaskShape{"bgr888", 32, 0xFFu, 0xFF00u, 0xFF0000u}),
                         [](const ::testing::TestParamInfo<MaskShape> &i) { return std::string(i.param.name); });

} // namespace

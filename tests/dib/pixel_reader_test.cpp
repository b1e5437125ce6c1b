// One rule for bit-field channels, checked once over the mask shapes that go wrong: every reader
// of 16/32-bit pixels (the single-pixel read, the row reader, the 24-bit conversion and the
// filters' widening) gives the answers written out for each shape here.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "convert/to24bit.h"
#include "core/dib.h"
#include "dib/pixel.h"
#include "filters/for_each_color.h"

namespace {

const std::uint32_t Pixels[] = {0,           0xFFFFFFFFu, 0x12345678u, 0x80000001u,
                                0x7FFFFFFFu, 0xAAAA5555u, 0x0000F00Fu, 0x00FF00FFu};
constexpr std::int32_t Width = sizeof Pixels / sizeof Pixels[0];

// A shape's masks and what each of Pixels reads as (blue, green, red), worked out by the rule:
// green's shift is the width of the blue mask's run from bit 0, red's that of blue | green;
// each channel is trunc(255 / max * v + 0.5), max and v the mask and the pixel's masked bits
// shifted down; a channel with nothing above its shift, or shifted by 32, reads as 0.
struct MaskShape {
    const char *name;
    std::uint16_t bits;
    std::uint32_t red, green, blue;
    tessel::BgrPixel reads[Width];
};

// clang-format off
const MaskShape Shapes[] = {
    {"zero", 32, 0, 0, 0,
     {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {"zero16", 16, 0, 0, 0,
     {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {"topBitAlone", 32, 0x80000000u, 0x7FFFFF00u, 0xFFu,
     {{0, 0, 0}, {255, 255, 255}, {120, 36, 0}, {1, 0, 255}, {255, 255, 0}, {85, 85, 255}, {15, 0, 0}, {255, 2, 0}}},
    {"shiftedOut", 32, 0xFF00u, 0xFFFFFF00u, 0xFFu,
     {{0, 0, 0}, {255, 255, 0}, {120, 18, 0}, {1, 128, 0}, {255, 127, 0}, {85, 170, 0}, {15, 0, 0}, {255, 1, 0}}},
    {"nothingAboveShift", 32, 0x0Fu, 0xF0u, 0xFFu,
     {{0, 0, 0}, {255, 0, 0}, {120, 0, 0}, {1, 0, 0}, {255, 0, 0}, {85, 0, 0}, {15, 0, 0}, {255, 0, 0}}},
    {"wider1010", 32, 0x3FF00000u, 0xFFC00u, 0x3FFu,
     {{0, 0, 0}, {255, 255, 255}, {158, 69, 73}, {0, 0, 0}, {255, 255, 255}, {85, 165, 170}, {4, 15, 0}, {64, 239, 4}}},
    {"wide32", 32, 0xFFFFFFFFu, 0, 0,
     {{0, 0, 0}, {0, 0, 255}, {0, 0, 18}, {0, 0, 128}, {0, 0, 127}, {0, 0, 170}, {0, 0, 0}, {0, 0, 1}}},
    {"overlapping", 16, 0x0FF0u, 0x00FFu, 0x000Fu,
     {{0, 0, 0}, {255, 255, 255}, {136, 119, 102}, {17, 0, 0}, {255, 255, 255}, {85, 85, 85}, {255, 0, 0}, {255, 255, 0}}},
    {"holes", 16, 0xF000u, 0x0F00u, 0x0101u,
     {{0, 0, 0}, {255, 255, 255}, {0, 102, 85}, {1, 0, 0}, {255, 255, 255}, {255, 85, 85}, {1, 0, 255}, {1, 0, 0}}},
    {"rgb565", 16, 0xF800u, 0x07E0u, 0x001Fu,
     {{0, 0, 0}, {255, 255, 255}, {197, 206, 82}, {8, 0, 0}, {255, 255, 255}, {173, 170, 82}, {123, 0, 247}, {255, 28, 0}}},
    {"bgr888", 32, 0xFFu, 0xFF00u, 0xFF0000u,
     {{0, 0, 0}, {255, 255, 255}, {52, 86, 120}, {0, 0, 0}, {255, 255, 255}, {170, 85, 84}, {0, 240, 14}, {255, 0, 255}}},
};
// clang-format on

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

class MaskShapes : public ::testing::TestWithParam<MaskShape> {};

TEST_P(MaskShapes, SinglePixelsFollowTheRule) {
    const MaskShape &s = GetParam();
    tessel::DibPtr dib = image(s);
    ASSERT_TRUE(dib);
    for (std::int32_t x = 0; x < Width; ++x) {
        const tessel::BgrPixel want = s.reads[x];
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
        const tessel::BgrPixel want = s.reads[x];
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
        EXPECT_EQ((tessel::BgrPixel{p[0], p[1], p[2]}), s.reads[x]) << x;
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
    for (std::int32_t x = 0; x < Width; ++x) EXPECT_EQ(seen[std::size_t(x)], s.reads[x]) << x;
}

INSTANTIATE_TEST_SUITE_P(Bitfields, MaskShapes, ::testing::ValuesIn(Shapes),
                         [](const ::testing::TestParamInfo<MaskShape> &i) { return std::string(i.param.name); });

} // namespace

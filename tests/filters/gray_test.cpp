// Grey conversion of whole 24-bit images (the run loop) against the documented formula, for
// every strength, with row end bytes that must stay as they are.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/dib.h"
#include "filters/filters.h"

using namespace tessel;

namespace {

std::vector<std::uint8_t> expectedGrey(std::vector<std::uint8_t> bytes, std::int32_t width, std::int32_t height,
                                       std::uint32_t a) {
    std::uint32_t stride = dibStride(width, 24);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t *p = bytes.data() + std::size_t(stride) * y + 3 * x;
            std::uint32_t grey = (306u * p[2] + 601u * p[1] + 117u * p[0] + 512u) >> 10;
            for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(((255 - a) * p[c] + a * grey + 127) / 255);
        }
    return bytes;
}

TEST(GrayRuns, EveryStrengthMatchesTheFormulaAndKeepsRowEnds) {
    std::mt19937 random(4);
    for (std::int32_t strength = -1; strength <= 256; ++strength) {
        std::int32_t step = strength + 1, width = 1 + step % 67, height = 1 + step % 3;
        if (step % 16 == 0) width = 1, height = 40; // single columns too
        BitmapInfoHeader h{40, width, height, 1, 24, 0, 0, 0, 0, 0, 0};
        DibPtr dib = createDib(&h, nullptr);
        for (std::uint32_t i = 0; i < dib->imageBytes; ++i) dib->bits[i] = std::uint8_t(random());
        std::uint32_t a = strength < 0 ? 0 : strength > 255 ? 255 : std::uint32_t(strength);
        std::vector<std::uint8_t> expected = expectedGrey({dib->bits, dib->bits + dib->imageBytes}, width, height, a);
        ASSERT_TRUE(grayDib(dib.get(), strength));
        ASSERT_EQ(std::vector<std::uint8_t>(dib->bits, dib->bits + dib->imageBytes), expected)
            << "strength " << strength << ", " << width << " x " << height;
    }
}

} // namespace

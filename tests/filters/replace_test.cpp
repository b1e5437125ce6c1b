// Channel replacement of whole 24-bit images (the run loop) for all 27 selector choices, with
// row end bytes that must stay as they are.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/dib.h"
#include "filters/filters.h"

using namespace tessel;

namespace {

TEST(ReplaceKernels, EverySelectorChoiceMovesTheRightBytesAndKeepsRowEnds) {
    std::mt19937 random(5);
    for (unsigned choice = 0; choice < 27; ++choice) {
        const unsigned from[3] = {choice % 3, choice / 3 % 3, choice / 9}; // new red, green, blue
        std::int32_t width = std::int32_t(1 + choice * 5 % 67), height = choice % 2 ? 2 : 1;
        BitmapInfoHeader h{40, width, height, 1, 24, 0, 0, 0, 0, 0, 0};
        DibPtr dib = createDib(&h, nullptr);
        for (std::uint32_t i = 0; i < dib->imageBytes; ++i) dib->bits[i] = std::uint8_t(random());
        std::vector<std::uint8_t> expected(dib->bits, dib->bits + dib->imageBytes);
        std::uint32_t stride = dibStride(width, 24);
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) {
                std::uint8_t *p = expected.data() + std::size_t(stride) * y + 3 * x;
                const std::uint8_t old[3] = {p[2], p[1], p[0]}; // red, green, blue
                p[2] = old[from[0]], p[1] = old[from[1]], p[0] = old[from[2]];
            }
        ASSERT_TRUE(replaceChannels(dib.get(), from[0], from[1], from[2]));
        ASSERT_EQ(std::vector<std::uint8_t>(dib->bits, dib->bits + dib->imageBytes), expected)
            << "selectors " << from[0] << from[1] << from[2] << ", " << width << " x " << height;
    }
}

} // namespace

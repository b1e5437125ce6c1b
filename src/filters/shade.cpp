// Multiplication by k / 1000, rounded, saturating at 255.
#include "filters/tone_table.h"

namespace tessel {

constexpr std::uint32_t MaxShade = 255000;

void shadeChannel(std::uint8_t table[256], std::int32_t parameter) {
    auto k = std::uint32_t(parameter);
    if (k > MaxShade) k = MaxShade;
    // Starting at 500 rounds each quotient half up, so entry v is (v k + 500) / 1000; e.g. k =
    // 1500, v = 3 gives 5.
    std::uint32_t accumulator = 500;
    for (std::int32_t v = 0; v < 256; ++v, accumulator += k) {
        std::uint32_t value = accumulator / 1000;
        table[v] = std::uint8_t(value > 255 ? 255 : value);
    }
}

} // namespace tessel

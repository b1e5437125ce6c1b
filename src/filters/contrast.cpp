// Contrast about the middle grey: k > 0 steepens the line through 127.5 (255 is a threshold at
// 128), k < 0 shrinks the range toward the middle (-255 makes everything 128).
#include "filters/clamp.h"
#include "filters/tone_table.h"

namespace tessel {

void contrastChannel(std::uint8_t table[256], std::int32_t k) {
    if (k >= 0) {
        std::int32_t d = k == 255 ? 1 : 510 - 2 * k;
        for (std::int32_t v = 0; v < 256; ++v) table[v] = clampChannel((510 * v + 255 - 256 * k) / d);
        return;
    }
    std::int32_t w = -k;
    for (std::int32_t v = 0; v < 256; ++v) table[v] = std::uint8_t((255 * (w + 1) + v * (510 - 2 * w)) / 510);
}

} // namespace tessel

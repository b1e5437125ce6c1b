// Addition of k, clamped; and tables given outright by the script.
#include "filters/clamp.h"
#include "filters/tone_table.h"

namespace tessel {

void toneChannel(std::uint8_t table[256], std::int32_t k) {
    for (std::int32_t v = 0; v < 256; ++v) table[v] = clampChannel(v + k);
}

void tableChannel(std::uint8_t table[256], const std::int32_t values[256]) {
    for (std::int32_t v = 0; v < 256; ++v) table[v] = clampChannel(values[v]);
}

} // namespace tessel

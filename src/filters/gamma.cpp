// Power curve: exponent 1000 / k (1000 when k is 0); above 1000 brightens, below darkens.
#include <cmath>

#include "filters/tone_table.h"

namespace tessel {

void gammaChannel(std::uint8_t table[256], std::int32_t k) {
    const double r = 1.0 / 255.0;
    double e = k == 0 ? 1000.0 : 1000.0 / k;
    for (std::int32_t v = 0; v < 256; ++v) table[v] = std::uint8_t(std::trunc(std::pow(v * r, e) * 255.0 + 0.5));
}

} // namespace tessel

#pragma once

#include <cstdint>

namespace tessel {

// Limits a channel value to 0 ... 255.
constexpr std::uint8_t clampChannel(std::int64_t v) { return std::uint8_t(v <= 0 ? 0 : v >= 255 ? 255 : v); }

} // namespace tessel

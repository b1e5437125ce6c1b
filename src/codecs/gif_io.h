// Little-endian fields of GIF files, shared by the reader and the writer.
#pragma once

#include <cstdint>

namespace tessel {

inline std::uint16_t gifU16(const std::uint8_t *p) { return std::uint16_t(p[0] | p[1] << 8); }
inline void putGifU16(std::uint8_t *p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

} // namespace tessel

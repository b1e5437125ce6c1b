// Small pieces the GIF reader and writer share: an owned FILE and little-endian fields.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

namespace tessel {

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using GifFile = std::unique_ptr<std::FILE, FileCloser>;

inline std::uint16_t gifU16(const std::uint8_t *p) { return std::uint16_t(p[0] | p[1] << 8); }
inline void putGifU16(std::uint8_t *p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

} // namespace tessel

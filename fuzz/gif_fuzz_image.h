// Finds the first image descriptor of a GIF file in memory, as the reader would reach it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace giffuzz {

struct FirstImage {
    std::size_t descriptor = 0; // offset of the byte after the 0x2C separator
    std::uint32_t width = 0, height = 0;
};

inline bool findFirstImage(const std::uint8_t *d, std::size_t n, FirstImage *image) {
    if (n < 13 || std::memcmp(d, "GIF", 3) != 0) return false;
    std::size_t p = 13;
    if (d[10] & 0x80) p += 3u << ((d[10] & 7) + 1);
    while (p < n && d[p] == 0x21) {
        p += 2;
        while (p < n && d[p] != 0) p += 1 + d[p];
        ++p;
    }
    if (p + 10 > n || d[p] != 0x2C) return false;
    image->descriptor = p + 1;
    image->width = std::uint32_t(d[p + 5] | d[p + 6] << 8);
    image->height = std::uint32_t(d[p + 7] | d[p + 8] << 8);
    return true;
}

} // namespace giffuzz

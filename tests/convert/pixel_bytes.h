// Pixel bytes for the conversion tests of both programs: rows at their stride, packed values and
// colours, random colour sets.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace convtest {

inline std::uint32_t strideOf(int width, int bits) { return std::uint32_t((width * bits + 31) / 32 * 4); }

// Pixel bytes for an image of 16 or 32 bits from values in memory order.
inline std::vector<std::uint8_t> packValues(int width, int height, int bits, const std::vector<std::uint32_t> &values) {
    const std::uint32_t stride = strideOf(width, bits);
    std::vector<std::uint8_t> out(std::size_t(stride) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t v = values[std::size_t(y) * width + x];
            std::memcpy(&out[std::size_t(y) * stride + std::size_t(x) * (bits / 8)], &v, std::size_t(bits / 8));
        }
    return out;
}

// 24-bit pixel bytes from 0x00RRGGBB colours in memory order.
inline std::vector<std::uint8_t> packColours(int width, int height, const std::vector<std::uint32_t> &colours) {
    const std::uint32_t stride = strideOf(width, 24);
    std::vector<std::uint8_t> out(std::size_t(stride) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t c = colours[std::size_t(y) * width + x];
            std::uint8_t *p = &out[std::size_t(y) * stride + std::size_t(x) * 3];
            p[0] = std::uint8_t(c), p[1] = std::uint8_t(c >> 8), p[2] = std::uint8_t(c >> 16);
        }
    return out;
}

// Random 24-bit pixels whose colours are drawn from `colours` distinct values.
inline std::vector<std::uint32_t> randomColours(int count, std::size_t pixels, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> palette(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) palette[std::size_t(i)] = std::uint32_t(i) * 2654435761u & 0xFFFFFF;
    std::vector<std::uint32_t> out(pixels);
    for (std::size_t i = 0; i < pixels; ++i) out[i] = palette[i < palette.size() ? i : rng() % palette.size()];
    return out;
}

// The 16-bit value at pixel x of memory row y.
inline std::uint16_t pixel16(const std::uint8_t *pixels, int width, int x, int y) {
    const std::uint8_t *p = pixels + std::size_t(y) * strideOf(width, 16) + 2 * std::size_t(x);
    return std::uint16_t(p[0] | p[1] << 8);
}

} // namespace convtest

// Small images for the conversion tests: made with the library's createDib for worker tests,
// and plain byte helpers shared with the export tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

#include "core/dib.h"

namespace convtest {

inline std::uint32_t strideOf(int width, int bits) { return std::uint32_t((width * bits + 31) / 32 * 4); }

// An image from memory rows (stride-padded pixel bytes), optional masks and colour table.
struct ImageDesc {
    int width = 1, height = 1, bits = 24;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> masks{};   // red, green, blue for BI_BITFIELDS
    std::vector<std::uint32_t> palette{}; // 0x00RRGGBB
    std::vector<std::uint8_t> pixels{};   // empty = zero
    std::uint32_t sizeImage = 0;          // for run-length data
};

inline tessel::DibPtr makeDib(const ImageDesc &s) {
    std::vector<std::uint8_t> header(40 + 12 + 4 * s.palette.size() + 4);
    tessel::BitmapInfoHeader h{40,
                               s.width,
                               s.height,
                               1,
                               std::uint16_t(s.bits),
                               s.compression,
                               s.sizeImage,
                               2835,
                               2835,
                               std::uint32_t(s.palette.size()),
                               0};
    std::memcpy(header.data(), &h, 40);
    std::size_t at = 40;
    for (std::uint32_t m : s.masks) std::memcpy(header.data() + at, &m, 4), at += 4;
    for (std::uint32_t c : s.palette) {
        tessel::RgbQuad q{std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16), 0};
        std::memcpy(header.data() + at, &q, 4), at += 4;
    }
    return tessel::createDib(header.data(), s.pixels.empty() ? nullptr : s.pixels.data(), header.size(),
                             s.pixels.empty() ? SIZE_MAX : s.pixels.size());
}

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

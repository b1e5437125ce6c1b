// Test pictures for the RLE, conversion and cut benchmarks: 4000 x 3000 by default,
// photo-like or flat content.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/dib.h"

namespace dibbench {

// A smooth gradient with fine noise (few runs, as a photo) or large flat areas.
inline std::uint8_t sample(int x, int y, bool flat, std::uint32_t &seed) {
    if (flat) return std::uint8_t(((x / 500) + (y / 375) * 8) * 3);
    seed = seed * 1664525u + 1013904223u;
    return std::uint8_t((x / 16 + y / 12) + (seed >> 29));
}

// An uncompressed image of the given depth with a grey colour table for paletted depths.
inline tessel::DibPtr makeImage(int bits, bool flat, int width = 4000, int height = 3000) {
    std::vector<std::uint8_t> header(40 + 4 * 256, 0);
    tessel::BitmapInfoHeader h{40, width, height, 1, std::uint16_t(bits), 0, 0, 0, 0, 0, 0};
    std::memcpy(header.data(), &h, sizeof h);
    for (int i = 0; i < 256; ++i) std::memset(header.data() + 40 + 4 * i, i, 3);
    tessel::DibPtr dib = tessel::createDib(header.data(), nullptr, header.size());
    std::uint32_t seed = 1, stride = tessel::dibStride(dib.get());
    for (int y = 0; y < height; ++y) {
        std::uint8_t *row = tessel::dibRow(dib.get(), y);
        for (std::uint32_t i = 0; i < stride; ++i) row[i] = sample(int(i * 8 / std::uint32_t(bits)), y, flat, seed);
    }
    return dib;
}

} // namespace dibbench

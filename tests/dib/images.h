// Pixel bytes for the DIB tests of both programs.
#pragma once

#include <cstdint>
#include <vector>

namespace dibtest {

inline std::int32_t strideOf(std::int32_t width, std::int32_t bits) { return (width * bits + 31) / 32 * 4; }

// Rows of rowBytes bytes each, bottom row first, laid out at the stride (padding zero).
inline std::vector<std::uint8_t> padRows(const std::vector<std::vector<std::uint8_t>> &rows, std::int32_t stride) {
    std::vector<std::uint8_t> out;
    for (const auto &r : rows) {
        std::vector<std::uint8_t> line(std::size_t(stride), 0);
        for (std::size_t i = 0; i < r.size() && i < line.size(); ++i) line[i] = r[i];
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

// A greyish palette of n entries with distinct colours (0x00RRGGBB).
inline std::vector<std::int32_t> rampPalette(std::int32_t n) {
    std::vector<std::int32_t> p;
    for (std::int32_t i = 0; i < n; ++i) p.push_back((i * 7 % 256) << 16 | (i * 13 % 256) << 8 | (255 - i) % 256);
    return p;
}

// Deterministic pixel bytes with runs of varying length, for round trips.
inline std::vector<std::uint8_t> runnyBytes(std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> out;
    std::uint32_t s = seed * 2654435761u + 1;
    while (out.size() < n) {
        s = s * 1664525u + 1013904223u;
        std::size_t run = (s >> 8) % 4 == 0 ? (s >> 12) % 300 + 1 : (s >> 12) % 3 + 1;
        std::uint8_t v = std::uint8_t(s >> 24);
        for (std::size_t i = 0; i < run && out.size() < n; ++i) out.push_back(v);
    }
    return out;
}

} // namespace dibtest

// Small images for the geometry tests, built and read in displayed coordinates (y from the top).
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "testhost.h"

namespace geometrytest {

using namespace testhost;

// A 24-bit image whose pixel (x, y) is colour(x, y) as 0x00RRGGBB.
inline std::int32_t image24(TestHost &t, std::int32_t w, std::int32_t h,
                            const std::function<std::uint32_t(std::int32_t, std::int32_t)> &colour) {
    std::int32_t stride = (w * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> px(std::size_t(stride) * h, 0);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            std::uint32_t c = colour(x, y);
            std::uint8_t *p = px.data() + std::size_t(stride) * (h - 1 - y) + 3 * x;
            p[0] = std::uint8_t(c), p[1] = std::uint8_t(c >> 8), p[2] = std::uint8_t(c >> 16);
        }
    return t.createImage({w, h, 24, 0, 0, 3780, 3780}, {}, px);
}

// Pixel (x, y) of a 24-bit block as 0x00RRGGBB.
inline std::uint32_t at(const TestHost::Block &b, std::int32_t x, std::int32_t y) {
    std::int32_t stride = (b.width() * 3 + 3) / 4 * 4;
    const std::uint8_t *p = b.pixels() + std::size_t(stride) * (b.height() - 1 - y) + 3 * x;
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// Every pixel of a 24-bit block, row by row from the top.
inline std::vector<std::uint32_t> pixels(const TestHost::Block &b) {
    std::vector<std::uint32_t> out;
    for (std::int32_t y = 0; y < b.height(); ++y)
        for (std::int32_t x = 0; x < b.width(); ++x) out.push_back(at(b, x, y));
    return out;
}

inline std::uint32_t grey(std::uint32_t v) { return v << 16 | v << 8 | v; }

} // namespace geometrytest

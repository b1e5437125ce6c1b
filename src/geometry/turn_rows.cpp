// The portable kernel of the turn by any angle, and the border pixels every kernel leaves to it.
#include "geometry/turn_rows.h"

#include <cstring>

namespace tessel {
namespace {

const std::uint8_t *neighbour(const TurnSource &s, std::int32_t x, std::int32_t y) {
    if (x < 0 || x >= s.width || y < 0 || y >= s.height) return s.background;
    return s.bits + s.stride * std::size_t(y) + 3 * std::size_t(x);
}

// The bilinear blend of four neighbours at fractions fx, fy (0..8191), rounded per step.
inline void blend(const std::uint8_t *n00, const std::uint8_t *n10, const std::uint8_t *n01, const std::uint8_t *n11,
                  std::int32_t fx, std::int32_t fy, std::uint8_t *out) {
    for (int c = 0; c < 3; ++c) {
        std::int32_t top = (n10[c] * fx + n00[c] * (TurnOne - fx) + 4096) >> 13;
        std::int32_t bottom = (n11[c] * fx + n01[c] * (TurnOne - fx) + 4096) >> 13;
        out[c] = std::uint8_t((bottom * fy + top * (TurnOne - fy) + 4096) >> 13);
    }
}

} // namespace

void turnPixelAtBorder(const TurnSource &s, std::int32_t fx, std::int32_t fy, std::uint8_t *out) {
    const std::int32_t gx = fx >> 13, gy = fy >> 13; // arithmetic shifts floor
    if (gx < -1 || gx >= s.width || gy < -1 || gy >= s.height) {
        std::memcpy(out, s.background, 3); // no neighbour inside
        return;
    }
    const std::int32_t px = fx & (TurnOne - 1), py = fy & (TurnOne - 1);
    blend(neighbour(s, gx, gy), neighbour(s, gx + 1, gy), neighbour(s, gx, gy + 1), neighbour(s, gx + 1, gy + 1), px,
          py, out);
}

void turnRowsPortable(const TurnSource &s, const std::int32_t *fx, const std::int32_t *fy, std::int32_t count,
                      std::uint8_t *out) {
    walkTurnRow(s, fx, fy, count, out, [](const std::uint8_t *p, std::size_t stride, std::int32_t px, std::int32_t py) {
        std::uint8_t pixel[4] = {};
        blend(p, p + 3, p + stride, p + stride + 3, px, py, pixel);
        std::uint32_t bytes;
        std::memcpy(&bytes, pixel, 4);
        return bytes;
    });
}

} // namespace tessel

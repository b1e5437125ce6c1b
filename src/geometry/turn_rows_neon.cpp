// The NEON kernel of the turn by any angle: per pixel inside, each source row's two neighbours
// widened to 16-bit lanes and blended across with a widening multiply and multiply-add, then
// the two rows blended down in 32-bit lanes; rounding shifts add the half the portable kernel
// adds, so the bytes are the same.
#include <arm_neon.h>
#include <cstring>

#include "geometry/turn_rows.h"

namespace tessel {
namespace {

// The pixel at p as 16-bit lanes b g r . (reads bytes p .. p + 3, or p - 1 .. p + 2 for the
// second of a pair, so nothing past the pair's last byte).
inline uint16x4_t firstAt(const std::uint8_t *p) {
    std::uint32_t bytes;
    std::memcpy(&bytes, p, 4);
    return vget_low_u16(vmovl_u8(vcreate_u8(bytes)));
}
inline uint16x4_t secondAt(const std::uint8_t *p) {
    std::uint32_t bytes;
    std::memcpy(&bytes, p - 1, 4);
    return vget_low_u16(vmovl_u8(vcreate_u8(bytes >> 8)));
}

// (left * (1 - f) + right * f + 4096) >> 13 per channel.
inline uint32x4_t across(const std::uint8_t *p, std::uint16_t f) {
    const uint32x4_t sum = vmlal_n_u16(vmull_n_u16(firstAt(p), std::uint16_t(TurnOne - f)), secondAt(p + 3), f);
    return vrshrq_n_u32(sum, 13);
}

inline std::uint32_t blendInside(const std::uint8_t *p, std::size_t stride, std::int32_t fx, std::int32_t fy) {
    const uint32x4_t top = across(p, std::uint16_t(fx)), bottom = across(p + stride, std::uint16_t(fx));
    const uint32x4_t down =
        vrshrq_n_u32(vmlaq_n_u32(vmulq_n_u32(top, std::uint32_t(TurnOne - fy)), bottom, std::uint32_t(fy)), 13);
    const uint16x4_t words = vmovn_u32(down);
    return vget_lane_u32(vreinterpret_u32_u8(vmovn_u16(vcombine_u16(words, words))), 0);
}

} // namespace

void turnRowsNeon(const TurnSource &s, const std::int32_t *fx, const std::int32_t *fy, std::int32_t count,
                  std::uint8_t *out) {
    walkTurnRow(s, fx, fy, count, out, blendInside);
}

} // namespace tessel

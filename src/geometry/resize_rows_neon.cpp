// NEON kernel of the horizontal resize pass: per input pair, the pair widened to 16-bit lanes
// b0 g0 r0 b1 g1 r1 . . and two multiply-adds into the output's four 32-bit sums, one with the
// first input's channels and its weight, one with the second's.
#include <arm_neon.h>

#include "geometry/resize_rows.h"

namespace tessel {

// Writes four sums per output (the fourth one the next output's first, or one past the last);
// reads 6 * pairs + 2 bytes from each output's first input.
void resizePairsNeon(const std::uint8_t *in, const Taps *taps, const std::uint32_t *weights, std::uint32_t pairs,
                     std::uint32_t part, std::uint32_t *sums) {
    for (std::uint32_t j = 0; j < part; ++j, weights += 4 * pairs) {
        const std::uint8_t *p = in + 3 * std::size_t(taps[j].first);
        uint32x4_t acc = vdupq_n_u32(0);
        for (std::uint32_t q = 0; q < pairs; ++q, p += 6) {
            uint16x8_t pair = vmovl_u8(vld1_u8(p));
            uint16x4_t w = vreinterpret_u16_u32(vld1_dup_u32(weights + 4 * q)); // low, high, low, high
            acc = vmlal_lane_u16(acc, vget_low_u16(pair), w, 0);
            acc = vmlal_lane_u16(acc, vget_low_u16(vextq_u16(pair, pair, 3)), w, 1);
        }
        vst1q_u32(sums + 3 * j, acc);
    }
}

} // namespace tessel

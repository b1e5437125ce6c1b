// NEON repaint kernel. Most pixels of a picture match no pair: each channel keeps a 256-bit set of
// the values its pairs hold, 16 pixels at a time (ld3, one vector per channel) are tested against
// the sets, and only pixels whose three values all are in them are looked up. A set is a 32-byte
// bitmap in two registers: bits 3 to 7 of a value pick the byte (tbl), bits 0 to 2 the bit.
#include <arm_neon.h>

#include "filters/repaint_rows.h"

namespace tessel {
namespace {

constexpr std::size_t BlockPixels = 16;

struct ChannelSets {
    uint8x16x2_t channel[3]; // blue, green, red
};

ChannelSets setsOf(const RepaintPair *pairs, std::int32_t count) {
    std::uint8_t bits[3][32] = {};
    for (std::int32_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) {
            unsigned v = (pairs[i].from.value >> (16 - 8 * c)) & 255; // blue is the third byte of a colour
            bits[c][v >> 3] |= std::uint8_t(1u << (v & 7));
        }
    ChannelSets s;
    for (int c = 0; c < 3; ++c) s.channel[c] = vld1q_u8_x2(bits[c]);
    return s;
}

// 0xFF in the lanes whose value is in the set.
inline uint8x16_t inSet(uint8x16_t v, const uint8x16x2_t &set) {
    uint8x16_t byte = vqtbl2q_u8(set, vshrq_n_u8(v, 3));
    uint8x16_t bit = vshlq_u8(vdupq_n_u8(1), vreinterpretq_s8_u8(vandq_u8(v, vdupq_n_u8(7))));
    return vtstq_u8(byte, bit);
}

} // namespace

void repaintRowsNeon(const RepaintOp &op, std::uint8_t *p, std::size_t pixels) {
    const ChannelSets s = setsOf(op.pairs, op.count);
    std::size_t x = 0;
    for (; x + BlockPixels <= pixels; x += BlockPixels, p += 3 * BlockPixels) {
        uint8x16x3_t v = vld3q_u8(p);
        uint8x16_t all = vandq_u8(vandq_u8(inSet(v.val[0], s.channel[0]), inSet(v.val[1], s.channel[1])),
                                  inSet(v.val[2], s.channel[2]));
        // Four bits per pixel, pixel k at bit 4 k.
        std::uint64_t found = vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(all), 4)), 0);
        for (found &= 0x1111111111111111u; found; found &= found - 1)
            repaintRowsPortable(op, p + 3 * (unsigned(__builtin_ctzll(found)) / 4), 1);
    }
    repaintRowsPortable(op, p, pixels - x);
}

} // namespace tessel

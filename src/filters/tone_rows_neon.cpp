// NEON kernel. ld3 splits 16 pixels into one vector per channel and st3 puts them back, so no
// byte is looked up in another channel's table. tbl looks up 64 entries at once (four registers):
// the first quarter of the table with the value itself, each later quarter with tbx, which keeps
// the lanes whose index, the value minus 64 q, falls outside the quarter.
#include <arm_neon.h>

#include "filters/tone_rows.h"

namespace tessel {
namespace {

constexpr std::size_t BlockPixels = 16;

struct Quarters {
    uint8x16x4_t q[4];
};

Quarters quartersOf(const std::uint8_t *table) {
    return {{vld1q_u8_x4(table), vld1q_u8_x4(table + 64), vld1q_u8_x4(table + 128), vld1q_u8_x4(table + 192)}};
}

inline uint8x16_t lookUp(uint8x16_t x, const Quarters &t) {
    const uint8x16_t quarter = vdupq_n_u8(64);
    uint8x16_t out = vqtbl4q_u8(t.q[0], x);
    x = vsubq_u8(x, quarter);
    out = vqtbx4q_u8(out, t.q[1], x);
    x = vsubq_u8(x, quarter);
    out = vqtbx4q_u8(out, t.q[2], x);
    x = vsubq_u8(x, quarter);
    return vqtbx4q_u8(out, t.q[3], x);
}

} // namespace

void toneRowsNeon(std::uint8_t *p, std::size_t pixels, const ToneTable &table) {
    const Quarters blue = quartersOf(table.blue), green = quartersOf(table.green), red = quartersOf(table.red);
    std::size_t x = 0;
    for (; x + BlockPixels <= pixels; x += BlockPixels, p += 3 * BlockPixels) {
        uint8x16x3_t v = vld3q_u8(p);
        v.val[0] = lookUp(v.val[0], blue);
        v.val[1] = lookUp(v.val[1], green);
        v.val[2] = lookUp(v.val[2], red);
        vst3q_u8(p, v);
    }
    toneRowsPortable(p, pixels - x, table);
}

} // namespace tessel

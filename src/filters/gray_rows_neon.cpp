// NEON grey kernel: ld3 splits 16 pixels into one vector per channel. The weighted sum needs 32
// bits (up to 1024 * 255); the blend fits 16 (at most 255 * 255 + 127 = 65152), where x / 255 is
// (x + 1 + (x >> 8)) >> 8 for every x below 65535.
#include <arm_neon.h>

#include "filters/gray_rows.h"

namespace tessel {
namespace {

constexpr std::size_t BlockPixels = 16;

// (306 r + 601 g + 117 b + 512) >> 10 of four pixels.
inline uint16x4_t luma(uint16x4_t b, uint16x4_t g, uint16x4_t r) {
    uint32x4_t sum = vmull_n_u16(r, 306);
    sum = vmlal_n_u16(sum, g, 601);
    sum = vmlal_n_u16(sum, b, 117);
    return vrshrn_n_u32(sum, 10);
}

// (keep * c + grey) / 255 of eight channel values.
inline uint8x8_t blend(uint8x8_t c, uint8x8_t keep, uint16x8_t grey) {
    uint16x8_t x = vmlal_u8(grey, c, keep);
    return vshrn_n_u16(vsraq_n_u16(vaddq_u16(x, vdupq_n_u16(1)), x, 8), 8);
}

} // namespace

void grayRowsNeon(std::uint8_t *p, std::size_t pixels, std::uint32_t a) {
    const uint8x8_t keep = vdup_n_u8(std::uint8_t(255 - a));
    const uint16x8_t bias = vdupq_n_u16(127);
    const std::uint16_t strength = std::uint16_t(a);
    std::size_t x = 0;
    for (; x + BlockPixels <= pixels; x += BlockPixels, p += 3 * BlockPixels) {
        uint8x16x3_t v = vld3q_u8(p);
        uint16x8_t b[2] = {vmovl_u8(vget_low_u8(v.val[0])), vmovl_high_u8(v.val[0])};
        uint16x8_t g[2] = {vmovl_u8(vget_low_u8(v.val[1])), vmovl_high_u8(v.val[1])};
        uint16x8_t r[2] = {vmovl_u8(vget_low_u8(v.val[2])), vmovl_high_u8(v.val[2])};
        uint16x8_t grey[2];
        for (int h = 0; h < 2; ++h) {
            uint16x8_t y = vcombine_u16(luma(vget_low_u16(b[h]), vget_low_u16(g[h]), vget_low_u16(r[h])),
                                        luma(vget_high_u16(b[h]), vget_high_u16(g[h]), vget_high_u16(r[h])));
            grey[h] = vmlaq_n_u16(bias, y, strength);
        }
        for (int c = 0; c < 3; ++c)
            v.val[c] =
                vcombine_u8(blend(vget_low_u8(v.val[c]), keep, grey[0]), blend(vget_high_u8(v.val[c]), keep, grey[1]));
        vst3q_u8(p, v);
    }
    grayRowsPortable(p, pixels - x, a);
}

} // namespace tessel

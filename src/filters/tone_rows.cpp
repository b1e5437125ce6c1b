/*
 * Applies a ToneTable's blue, green and red tables to 24-bit pixels in place, four pixels per step
 * and then one at a time. It is the portable kernel, and it also finishes the pixels the AVX2
 * kernel's blocks leave.
 */
#include "filters/tone_rows.h"

#include "simd/cpu.h"

namespace tessel {

// Four pixels (twelve bytes) per step keep the loads independent of one another.
void toneRowsPortable(std::uint8_t *p, std::size_t pixels, const ToneTable &table) {
    const std::uint8_t *B = table.blue, *G = table.green, *R = table.red;
    std::size_t x = 0;
    for (; x + 4 <= pixels; x += 4, p += 12) {
        std::uint8_t b0 = B[p[0]], g0 = G[p[1]], r0 = R[p[2]], b1 = B[p[3]], g1 = G[p[4]], r1 = R[p[5]];
        std::uint8_t b2 = B[p[6]], g2 = G[p[7]], r2 = R[p[8]], b3 = B[p[9]], g3 = G[p[10]], r3 = R[p[11]];
        p[0] = b0, p[1] = g0, p[2] = r0, p[3] = b1, p[4] = g1, p[5] = r1;
        p[6] = b2, p[7] = g2, p[8] = r2, p[9] = b3, p[10] = g3, p[11] = r3;
    }
    // Handles the 0 to 3 leftover pixels; 7 pixels leave 3 here.
    for (; x < pixels; ++x, p += 3) p[0] = B[p[0]], p[1] = G[p[1]], p[2] = R[p[2]];
}

} // namespace tessel

// The inner loop of the turn by any angle: runs of output pixels, each sampled bilinearly from
// a 24-bit source at a fixed-point position with 13 fraction bits (a kernel table, simd/cpu.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "simd/cpu.h"

namespace tessel {

constexpr std::int32_t TurnOne = 8192; // 1.0 in the positions' fixed point

// The source of a turn and the colour that stands in outside it.
struct TurnSource {
    const std::uint8_t *bits;
    std::int32_t width, height;
    std::size_t stride;
    std::uint8_t background[3]; // blue, green, red
};

// Writes count 24-bit pixels at out, pixel i sampled at (fx[i], fy[i]): the blend of the four
// source pixels around it, rounded per step (top and bottom pairs across, then down), the
// background standing in for neighbours outside the source. Writes no other byte.
using TurnRowKernel = void (*)(const TurnSource &s, const std::int32_t *fx, const std::int32_t *fy, std::int32_t count,
                               std::uint8_t *out);

// The pixel at a position whose four neighbours are not all inside: every kernel's way out.
void turnPixelAtBorder(const TurnSource &s, std::int32_t fx, std::int32_t fy, std::uint8_t *out);

void turnRowsPortable(const TurnSource &s, const std::int32_t *fx, const std::int32_t *fy, std::int32_t count,
                      std::uint8_t *out);
#if TESSEL_X86
void turnRowsAvx2(const TurnSource &s, const std::int32_t *fx, const std::int32_t *fy, std::int32_t count,
                  std::uint8_t *out);
void turnRowsSse2(const TurnSource &s, const std::int32_t *fx, const std::int32_t *fy, std::int32_t count,
                  std::uint8_t *out);
#elif TESSEL_NEON
void turnRowsNeon(const TurnSource &s, const std::int32_t *fx, const std::int32_t *fy, std::int32_t count,
                  std::uint8_t *out);
#endif

// Every kernel of the target, fastest first; the portable one is last and always supported.
inline constexpr KernelInfo<TurnRowKernel> TurnRowKernels[] = {
#if TESSEL_X86
    {"avx2", turnRowsAvx2, avx2Supported},
    {"sse2", turnRowsSse2, sse2Supported},
#elif TESSEL_NEON
    {"neon", turnRowsNeon, neonSupported},
#endif
    {"portable", turnRowsPortable, alwaysSupported},
};

// Whether all four neighbours of a position with whole part (gx, gy) are inside the source.
inline bool turnInside(const TurnSource &s, std::int32_t gx, std::int32_t gy) {
    return std::uint32_t(gx) < std::uint32_t(s.width - 1) && std::uint32_t(gy) < std::uint32_t(s.height - 1);
}

// The walk every kernel shares: positions with all four neighbours inside go to
// blend(p, stride, fractionX, fractionY), p the top left neighbour, which returns the pixel's
// bytes in its low three; the rest to turnPixelAtBorder. Always inlined, so that a kernel built
// for an instruction set beyond the baseline inlines its blend too.
template <typename Blend> [[gnu::always_inline]] inline void walkTurnRow(const TurnSource &s, const std::int32_t *fx,
                                                                         const std::int32_t *fy, std::int32_t count,
                                                                         std::uint8_t *out, Blend blend) {
    const TurnSource source = s; // a copy the stores to out cannot alias, so kept in registers
    for (std::int32_t i = 0; i < count; ++i, out += 3) {
        const std::int32_t gx = fx[i] >> 13, gy = fy[i] >> 13; // arithmetic shifts floor
        if (!turnInside(source, gx, gy)) {
            turnPixelAtBorder(s, fx[i], fy[i], out);
            continue;
        }
        const std::uint8_t *p = source.bits + source.stride * std::size_t(gy) + 3 * std::size_t(gx);
        const std::uint32_t pixel = blend(p, source.stride, fx[i] & (TurnOne - 1), fy[i] & (TurnOne - 1));
        std::memcpy(out, &pixel, 3);
    }
}

} // namespace tessel

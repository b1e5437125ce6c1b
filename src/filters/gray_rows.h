// The 24-bit loop of grey: runs of pixels (blue, green, red bytes) moved toward their grey
// value by a strength of 0 ... 255 (a kernel table, simd/cpu.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd/cpu.h"

namespace tessel {

// Rewrites `pixels` consecutive 24-bit pixels starting at p (any alignment); touches no byte
// outside them.
using GrayRowKernel = void (*)(std::uint8_t *p, std::size_t pixels, std::uint32_t strength);

void grayRowsPortable(std::uint8_t *p, std::size_t pixels, std::uint32_t strength);
#if TESSEL_X86
void grayRowsAvx2(std::uint8_t *p, std::size_t pixels, std::uint32_t strength);
#elif TESSEL_NEON
void grayRowsNeon(std::uint8_t *p, std::size_t pixels, std::uint32_t strength);
#endif

// Every kernel of the target, fastest first; the portable one is last and always supported.
inline constexpr KernelInfo<GrayRowKernel> GrayRowKernels[] = {
#if TESSEL_X86
    {"avx2", grayRowsAvx2, avx2Supported},
#elif TESSEL_NEON
    {"neon", grayRowsNeon, neonSupported},
#endif
    {"portable", grayRowsPortable, alwaysSupported},
};

} // namespace tessel

// The 24-bit inner loop of the tone-table filters: runs of pixels (blue, green, red bytes)
// rewritten through the three tables (a kernel table, simd/cpu.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "filters/tone_table.h"
#include "simd/cpu.h"

namespace tessel {

// Rewrites `pixels` consecutive 24-bit pixels starting at p (any alignment); touches no byte
// outside them.
using ToneRowKernel = void (*)(std::uint8_t *p, std::size_t pixels, const ToneTable &table);

using ToneRowKernelInfo = KernelInfo<ToneRowKernel>;

void toneRowsPortable(std::uint8_t *p, std::size_t pixels, const ToneTable &table);
#if TESSEL_X86
void toneRowsAvx2(std::uint8_t *p, std::size_t pixels, const ToneTable &table);
void toneRowsVbmi(std::uint8_t *p, std::size_t pixels, const ToneTable &table);
void toneRowsAvx512(std::uint8_t *p, std::size_t pixels, const ToneTable &table);
#elif TESSEL_NEON
void toneRowsNeon(std::uint8_t *p, std::size_t pixels, const ToneTable &table);
#endif

// Every kernel of the target, fastest first; the portable one is last and always supported.
inline constexpr ToneRowKernelInfo ToneRowKernels[] = {
#if TESSEL_X86
    {"avx512vbmi", toneRowsVbmi, vbmiSupported},
    {"avx512bw", toneRowsAvx512, avx512bwSupported},
    {"avx2", toneRowsAvx2, avx2Supported},
#elif TESSEL_NEON
    {"neon", toneRowsNeon, neonSupported},
#endif
    {"portable", toneRowsPortable, alwaysSupported},
};

} // namespace tessel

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
void toneRowsAvx2(std::uint8_t *p, std::size_t pixels, const ToneTable &table);
void toneRowsVbmi(std::uint8_t *p, std::size_t pixels, const ToneTable &table);
void toneRowsAvx512(std::uint8_t *p, std::size_t pixels, const ToneTable &table);

// Every kernel, fastest first; the portable one is last and always supported.
constexpr ToneRowKernelInfo ToneRowKernels[] = {
    {"avx512vbmi", toneRowsVbmi, vbmiSupported},
    {"avx512bw", toneRowsAvx512, avx512bwSupported},
    {"avx2", toneRowsAvx2, avx2Supported},
    {"portable", toneRowsPortable, alwaysSupported},
};

// The first supported kernel of the list (decided once per process).
ToneRowKernel toneRowKernel();

} // namespace tessel

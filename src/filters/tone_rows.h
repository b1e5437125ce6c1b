// The 24-bit inner loop of the tone-table filters: runs of pixels (blue, green, red bytes)
// rewritten through the three tables (a kernel table, filters/row_kernels.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "filters/row_kernels.h"
#include "filters/tone_table.h"

namespace tessel {

// Rewrites `pixels` consecutive 24-bit pixels starting at p (any alignment); touches no byte
// outside them.
using ToneRowKernel = void (*)(std::uint8_t *p, std::size_t pixels, const ToneTable &table);

using ToneRowKernelInfo = RowKernelInfo<ToneRowKernel>;

void toneRowsPortable(std::uint8_t *p, std::size_t pixels, const ToneTable &table);
void toneRowsAvx2(std::uint8_t *p, std::size_t pixels, const ToneTable &table);
void toneRowsVbmi(std::uint8_t *p, std::size_t pixels, const ToneTable &table);
void toneRowsAvx512(std::uint8_t *p, std::size_t pixels, const ToneTable &table);

// Every kernel, fastest first; the portable one is last and always supported.
constexpr ToneRowKernelInfo ToneRowKernels[] = {
    {"avx512vbmi", toneRowsVbmi, vbmiSupported},
    {"avx512bw", toneRowsAvx512, avx512Supported},
    {"avx2", toneRowsAvx2, avx2Supported},
    {"portable", toneRowsPortable, alwaysSupported},
};

// The first supported kernel of the list (decided once per process).
ToneRowKernel toneRowKernel();

} // namespace tessel

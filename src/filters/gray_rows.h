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
void grayRowsAvx2(std::uint8_t *p, std::size_t pixels, std::uint32_t strength);

// Every kernel, fastest first; the portable one is last and always supported.
constexpr KernelInfo<GrayRowKernel> GrayRowKernels[] = {
    {"avx2", grayRowsAvx2, avx2Supported},
    {"portable", grayRowsPortable, alwaysSupported},
};

// The first supported kernel of the list (decided once per process).
GrayRowKernel grayRowKernel();

} // namespace tessel

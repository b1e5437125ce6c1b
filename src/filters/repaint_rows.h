// The 24-bit loop of repaint: every pixel whose colour is the source of a pair takes the colour
// of the last such pair (a kernel table, simd/cpu.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/dib.h"
#include "filters/filters.h"
#include "simd/cpu.h"

namespace tessel {

struct RepaintOp; // a pair list made ready for finding colours (filters/repaint.cpp)

// Rewrites `pixels` consecutive 24-bit pixels starting at p (any alignment); touches no byte
// outside them.
using RepaintRowKernel = void (*)(const RepaintOp &op, std::uint8_t *p, std::size_t pixels);

void repaintRowsPortable(const RepaintOp &op, std::uint8_t *p, std::size_t pixels);
void repaintRowsAvx2(const RepaintOp &op, std::uint8_t *p, std::size_t pixels);

// Every kernel, fastest first; the portable one is last and always supported.
constexpr KernelInfo<RepaintRowKernel> RepaintRowKernels[] = {
    {"avx2", repaintRowsAvx2, avx2Supported},
    {"portable", repaintRowsPortable, alwaysSupported},
};

// The first supported kernel of the list (decided once per process).
RepaintRowKernel repaintRowKernel();

// repaintDib with the given kernel for 24-bit rows (the tests run every kernel through it).
bool repaintDibWith(DibHandle *dib, const RepaintPair *pairs, std::int32_t count, RepaintRowKernel kernel);

} // namespace tessel

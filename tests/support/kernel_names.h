// Parameterised kernel tests are named after the kernel they run.
#pragma once

#include <ostream>

#include "simd/cpu.h"

namespace tessel {
template <typename Run> void PrintTo(const KernelInfo<Run> &kernel, std::ostream *out) { *out << kernel.name; }
} // namespace tessel

// Kernel tables of the filters' 24-bit row loops: several kernels do the same work, listed
// fastest first with the portable one last; the first one the processor supports (under the
// TESSEL_CPU cap, simd/cpu.h) is chosen once per process.
#pragma once

namespace tessel {

template <typename Run> struct RowKernelInfo {
    const char *name;
    Run run;
    bool (*supported)(); // whether this processor can run it
};

// The `supported` entries of the tables.
bool avx2Supported();
bool avx512Supported();
bool vbmiSupported();
inline bool alwaysSupported() { return true; }

} // namespace tessel

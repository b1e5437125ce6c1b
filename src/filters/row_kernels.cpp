/*
 * Answers the kernel tables' supported() checks by asking cpuSupports for the matching x86
 * feature.
 */
#include "filters/row_kernels.h"

#include "simd/cpu.h"

namespace tessel {

bool avx2Supported() { return cpuSupports(CpuFeature::Avx2); }
bool avx512Supported() { return cpuSupports(CpuFeature::Avx512bw); }
bool vbmiSupported() { return cpuSupports(CpuFeature::Avx512vbmi); }

} // namespace tessel

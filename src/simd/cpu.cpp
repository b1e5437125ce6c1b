#include "simd/cpu.h"

#include <cstdlib>
#include <cstring>

namespace tessel {

namespace {

// Highest admitted feature for each cap name; -1 admits none.
struct CapName {
    const char *name;
    int highest;
};
constexpr CapName CapNames[] = {
    {"portable", -1},
    {"sse2", int(CpuFeature::Sse2)},
    {"avx2", int(CpuFeature::Avx2)},
    {"avx512bw", int(CpuFeature::X86_64_v4)},
    {"native", int(CpuFeature::Avx512vbmi)},
};

bool detected(CpuFeature feature) {
#if TESSEL_X86
    switch (feature) {
    case CpuFeature::Sse2: return __builtin_cpu_supports("sse2");
    case CpuFeature::Avx2: return __builtin_cpu_supports("avx2");
    case CpuFeature::Avx512bw: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    case CpuFeature::X86_64_v4:
#if defined(__clang__) && __clang_major__ < 16
        // This clang (the fuzzing build's) does not know the level's name: its features spelled out.
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512cd") &&
               __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
#else
        return __builtin_cpu_supports("x86-64-v4");
#endif
    case CpuFeature::Avx512vbmi:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
    }
#endif
    (void)feature;
    return false;
}

int capFromEnvironment() {
    int highest = int(CpuFeature::Avx512vbmi);
    const char *value = std::getenv("TESSEL_CPU");
    if (value && *value) cpuCapFromName(value, &highest);
    return highest;
}

} // namespace

bool cpuCapFromName(const char *name, int *highest) {
    for (const CapName &c : CapNames)
        if (std::strcmp(c.name, name) == 0) {
            *highest = c.highest;
            return true;
        }
    return false;
}

bool cpuSupports(CpuFeature feature) {
    static const int cap = capFromEnvironment();
    return int(feature) <= cap && detected(feature);
}

bool sse2Supported() { return cpuSupports(CpuFeature::Sse2); }
bool avx2Supported() { return cpuSupports(CpuFeature::Avx2); }
bool avx512bwSupported() { return cpuSupports(CpuFeature::Avx512bw); }
bool vbmiSupported() { return cpuSupports(CpuFeature::Avx512vbmi); }

} // namespace tessel

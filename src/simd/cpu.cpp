/*
 * Decides which SIMD code paths may run: a feature is allowed when its enum value is at most a cap
 * and the processor reports it. The cap is computed once from the TESSEL_CPU environment variable,
 * which names one of the platform's levels or "native"; an unset, empty or unknown name leaves the
 * native cap. The per-feature helpers all go through cpuSupports.
 */
#include "simd/cpu.h"

#include <cstdlib>
#include <cstring>

namespace tessel {

namespace {

constexpr CpuLevel Levels[] = {
    {"portable", -1},
#if TESSEL_X86
    {"sse2", int(CpuFeature::Sse2)},
    {"avx2", int(CpuFeature::Avx2)},
    {"avx512bw", int(CpuFeature::X86_64_v4)},
#elif TESSEL_NEON
    {"neon", int(CpuFeature::Neon)},
#endif
};
// Native caps at CpuFeature::Neon's value, so any feature ordered at or below it passes the cap
// and detection alone decides.
constexpr CpuLevel Native = {"native", int(CpuFeature::Neon)};

bool detected(CpuFeature feature) {
#if TESSEL_X86
    switch (feature) {
    case CpuFeature::Sse2: return __builtin_cpu_supports("sse2");
    case CpuFeature::Avx2: return __builtin_cpu_supports("avx2");
    // Both avx512f and avx512bw must be reported.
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
    case CpuFeature::Neon: return false;
    }
#elif TESSEL_NEON
    return feature == CpuFeature::Neon;
#endif
    (void)feature;
    return false;
}

int capFromEnvironment() {
    int highest = Native.highest;
    const char *value = std::getenv("TESSEL_CPU");
    // On an unknown name cpuCapFromName returns false without writing, so highest keeps the native
    // cap.
    if (value && *value) cpuCapFromName(value, &highest);
    return highest;
}

} // namespace

std::span<const CpuLevel> cpuLevels() { return Levels; }

bool cpuCapFromName(const char *name, int *highest) {
    for (const CpuLevel &c : Levels)
        if (std::strcmp(c.name, name) == 0) {
            *highest = c.highest;
            return true;
        }
    // Native is matched only after the platform's level names.
    if (std::strcmp(Native.name, name) != 0) return false;
    *highest = Native.highest;
    return true;
}

bool cpuSupports(CpuFeature feature) {
    // A function-local static, so the environment is read once on the first call and later changes
    // to TESSEL_CPU are ignored.
    static const int cap = capFromEnvironment();
    // The cap is checked first, so detection runs only for features the cap allows.
    return int(feature) <= cap && detected(feature);
}

bool sse2Supported() { return cpuSupports(CpuFeature::Sse2); }
bool avx2Supported() { return cpuSupports(CpuFeature::Avx2); }
bool avx512bwSupported() { return cpuSupports(CpuFeature::Avx512bw); }
bool vbmiSupported() { return cpuSupports(CpuFeature::Avx512vbmi); }
bool neonSupported() { return cpuSupports(CpuFeature::Neon); }

} // namespace tessel

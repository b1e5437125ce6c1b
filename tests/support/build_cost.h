// What the same work costs in CPU time in this build, against the optimised build without
// sanitizers. A test that bounds CPU time states its bound for the release build and scales it
// by this factor, so that the bound means the same in every tree and a busy machine is never
// what it measures.
//
// Why these figures: the sanitizer build (unoptimised, AddressSanitizer and UBSan checks on
// every access) spends about three times the CPU of the release build on the bounded work (the
// costliest small-input bomb: 0.3 s against 0.09 s), and while other builds share the cores its
// figures have been seen to grow another four times (1.2 s: shared caches, page faults of the
// shadow memory). An unoptimised build alone costs about three times the release build. The
// scaled bounds stay far below what the faults they catch cost (tens of seconds in the release
// build).
#pragma once

#include <sys/resource.h>

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool SanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool SanitizedBuild = true;
#else
inline constexpr bool SanitizedBuild = false;
#endif
#else
inline constexpr bool SanitizedBuild = false;
#endif

#if defined(__OPTIMIZE__)
inline constexpr bool OptimisedBuild = true;
#else
inline constexpr bool OptimisedBuild = false;
#endif

inline constexpr double BuildCostFactor = SanitizedBuild ? 10.0 : OptimisedBuild ? 1.0 : 4.0;

// CPU seconds this process has spent, in user and system mode.
inline double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace testsupport

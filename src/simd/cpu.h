// The one place that knows the processor: which instruction sets this process may use, how a
// function is built for one of them, and how a plain loop is built for several and the widest
// usable one chosen. Every choice of a SIMD path in the library asks cpuSupports, so that
// TESSEL_CPU (one of the target's levels, cpuLevels(), or native; read once, when first asked)
// caps all of them together: tests run every kernel level on one machine that way.
//
// Kernel files: an operation's kernel table is in <op>_rows.h, its portable kernel in
// <op>_rows.cpp and each instruction set's kernels in <op>_rows_<isa>.cpp (sse2, avx2, avx512,
// neon), which the build compiles only for processors that have that instruction set.
#pragma once

#include <atomic>
#include <cstddef>
#include <span>

namespace tessel {

// Instruction sets kernels are built for, in the order a cap admits them.
enum class CpuFeature {
    Sse2,
    Avx2,
    Avx512bw,   // with AVX-512F
    X86_64_v4,  // AVX-512 F, BW, CD, DQ and VL: the level of the widest loop builds
    Avx512vbmi, // with AVX-512F and BW; admitted only without a cap
    Neon,       // AArch64's Advanced SIMD, which every 64-bit ARM processor has
};

// A level TESSEL_CPU may name: the highest feature it admits (-1 for none).
struct CpuLevel {
    const char *name;
    int highest;
};

// The levels of the target the library was built for, lowest (portable) first; "native", which
// admits everything, is not among them.
std::span<const CpuLevel> cpuLevels();

// Whether the processor has the feature and the cap admits it.
bool cpuSupports(CpuFeature feature);

// The cap named by TESSEL_CPU's value: true and the highest feature admitted (portable admits
// none) for a known name; false for an unknown one, which caps nothing.
bool cpuCapFromName(const char *name, int *highest);

#if defined(__x86_64__) && defined(__GNUC__)
#define TESSEL_X86 1
#define TESSEL_TARGET_AVX2 __attribute__((target("avx2")))
#define TESSEL_TARGET_AVX512BW __attribute__((target("avx512f,avx512bw")))
#define TESSEL_TARGET_AVX512VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#define TESSEL_TARGET_X86_64_V4 __attribute__((target("arch=x86-64-v4")))
#define TESSEL_NEON 0
#elif defined(__aarch64__)
#define TESSEL_X86 0
#define TESSEL_NEON 1
#define TESSEL_TARGET_AVX2
#define TESSEL_TARGET_AVX512BW
#define TESSEL_TARGET_AVX512VBMI
#define TESSEL_TARGET_X86_64_V4
#else
#define TESSEL_X86 0
#define TESSEL_NEON 0
#define TESSEL_TARGET_AVX2
#define TESSEL_TARGET_AVX512BW
#define TESSEL_TARGET_AVX512VBMI
#define TESSEL_TARGET_X86_64_V4
#endif

// The body of a loop that WideLoop builds several times: always inlined into each build, so
// that the compiler widens it for that build's instruction set.
#define TESSEL_LOOP_BODY [[gnu::always_inline]] inline

// WideLoop<body>::run(args...) runs body built for x86-64-v4, for AVX2 or for the baseline,
// the widest of them the processor supports (chosen on the first call, after which a call costs
// what a call through a pointer costs). A loop whose wider builds do not pay names the widest to
// build, WideLoop<body, CpuFeature::Avx2>.
template <auto Body, CpuFeature Widest = CpuFeature::X86_64_v4> struct WideLoop;

template <typename... A, void (*Body)(A...), CpuFeature Widest> struct WideLoop<Body, Widest> {
    using Build = void (*)(A...);
    TESSEL_TARGET_X86_64_V4 static void v4(A... a) { Body(a...); }
    TESSEL_TARGET_AVX2 static void avx2(A... a) { Body(a...); }
    static void baseline(A... a) { Body(a...); }
    static Build widest() {
        if (TESSEL_X86 && Widest >= CpuFeature::X86_64_v4 && cpuSupports(CpuFeature::X86_64_v4)) return v4;
        if (TESSEL_X86 && Widest >= CpuFeature::Avx2 && cpuSupports(CpuFeature::Avx2)) return avx2;
        return baseline;
    }
    // The first call chooses; racing first calls store the same build.
    static void first(A... a) {
        Build b = widest();
        chosen.store(b, std::memory_order_relaxed);
        b(a...);
    }
    static inline std::atomic<Build> chosen{first};
    static void run(A... a) { chosen.load(std::memory_order_relaxed)(a...); }
};

// One entry of a kernel table: kernels doing the same work are listed fastest first with the
// portable one last, and the first one the processor supports (under the cap) is chosen once per
// process.
template <typename Run> struct KernelInfo {
    const char *name;
    Run run;
    bool (*supported)(); // whether this processor can run it
};

// The `supported` entries of the tables.
bool sse2Supported();
bool avx2Supported();
bool avx512bwSupported();
bool vbmiSupported();
bool neonSupported();
inline bool alwaysSupported() { return true; }

// The run of the first supported entry of a kernel table (fastest first, the last one always
// supported).
template <typename Info, std::size_t N> auto firstSupported(const Info (&kernels)[N]) {
    for (const Info &k : kernels)
        if (k.supported()) return k.run;
    return kernels[N - 1].run;
}

// The kernel of a table that runs: the first supported entry, chosen on the first call and kept
// for the process (a table is an inline constexpr array, so it is one object in the program).
template <const auto &Table> auto chosenKernel() {
    static const auto chosen = firstSupported(Table);
    return chosen;
}

} // namespace tessel

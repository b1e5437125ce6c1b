// The instruction-set cap: its names, the levels of the target, and that a process started with
// TESSEL_CPU set uses nothing above it (the test command runs the kernel tests once per level that
// way).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "filters/gray_rows.h"
#include "filters/repaint_rows.h"
#include "filters/tone_rows.h"
#include "geometry/resize_rows.h"
#include "simd/cpu.h"

using namespace tessel;

namespace {

TEST(CpuCap, NamesAdmitTheirLevelAndNothingAbove) {
    struct Case {
        const char *name;
        int highest;
    } cases[] = {
        {"portable", -1},
#if TESSEL_X86
        {"sse2", int(CpuFeature::Sse2)},
        {"avx2", int(CpuFeature::Avx2)},
        {"avx512bw", int(CpuFeature::X86_64_v4)},
#elif TESSEL_NEON
        {"neon", int(CpuFeature::Neon)},
#endif
        {"native", int(CpuFeature::Neon)},
    };
    for (const Case &c : cases) {
        int highest = 99;
        EXPECT_TRUE(cpuCapFromName(c.name, &highest)) << c.name;
        EXPECT_EQ(highest, c.highest) << c.name;
    }
    int highest = 7;
    EXPECT_FALSE(cpuCapFromName("AVX2", &highest));
    EXPECT_FALSE(cpuCapFromName("", &highest));
    EXPECT_EQ(highest, 7) << "an unknown name changes nothing";
}

// The build runs the kernel tests once per level it lists; those are the levels the library knows.
TEST(CpuCap, TheTestCommandRunsEveryLevelOfTheTarget) {
    std::string listed;
    for (const CpuLevel &level : cpuLevels()) {
        if (!listed.empty()) listed += ',';
        listed += level.name;
    }
    EXPECT_EQ(listed, TESSEL_KERNEL_LEVELS);
    EXPECT_STREQ(cpuLevels().front().name, "portable");
}

// Each table holds exactly the kernels of the target's instruction sets, before the portable one.
TEST(CpuCap, TablesListTheTargetsInstructionSetsBeforePortable) {
    auto names = [](const auto &table) {
        std::string s;
        for (const auto &k : table) {
            if (!s.empty()) s += ',';
            s += k.name;
        }
        return s;
    };
#if TESSEL_X86
    EXPECT_EQ(names(ToneRowKernels), "avx512vbmi,avx512bw,avx2,portable");
    EXPECT_EQ(names(GrayRowKernels), "avx2,portable");
    EXPECT_EQ(names(RepaintRowKernels), "avx2,portable");
    EXPECT_EQ(names(ResizePairKernels), "avx2,sse2,portable");
#elif TESSEL_NEON
    for (const std::string &table :
         {names(ToneRowKernels), names(GrayRowKernels), names(RepaintRowKernels), names(ResizePairKernels)})
        EXPECT_EQ(table, "neon,portable");
#else
    for (const std::string &table :
         {names(ToneRowKernels), names(GrayRowKernels), names(RepaintRowKernels), names(ResizePairKernels)})
        EXPECT_EQ(table, "portable");
#endif
}

TEST(CpuKernels, ProcessUsesNothingAboveTheCap) {
    const char *value = std::getenv("TESSEL_CPU");
    int highest = int(CpuFeature::Neon);
    if (value) cpuCapFromName(value, &highest);
    for (CpuFeature f : {CpuFeature::Sse2, CpuFeature::Avx2, CpuFeature::Avx512bw, CpuFeature::X86_64_v4,
                         CpuFeature::Avx512vbmi, CpuFeature::Neon})
        if (int(f) > highest) {
            EXPECT_FALSE(cpuSupports(f)) << int(f);
        }
    if (highest < 0) {
        EXPECT_EQ(chosenKernel<ResizePairKernels>(), resizePairsPortable);
        EXPECT_EQ(chosenKernel<ToneRowKernels>(), toneRowsPortable);
        EXPECT_EQ(chosenKernel<GrayRowKernels>(), grayRowsPortable);
        EXPECT_EQ(chosenKernel<RepaintRowKernels>(), repaintRowsPortable);
    }
#if TESSEL_X86
    if (highest >= int(CpuFeature::Sse2) && highest < int(CpuFeature::Avx2) && cpuSupports(CpuFeature::Sse2)) {
        EXPECT_EQ(chosenKernel<ResizePairKernels>(), resizePairsSse2);
    }
#elif TESSEL_NEON
    // Every AArch64 processor has NEON: only the portable cap keeps it out.
    if (highest >= int(CpuFeature::Neon)) {
        EXPECT_EQ(chosenKernel<ResizePairKernels>(), resizePairsNeon);
        EXPECT_EQ(chosenKernel<ToneRowKernels>(), toneRowsNeon);
        EXPECT_EQ(chosenKernel<GrayRowKernels>(), grayRowsNeon);
        EXPECT_EQ(chosenKernel<RepaintRowKernels>(), repaintRowsNeon);
    }
#endif
}

} // namespace

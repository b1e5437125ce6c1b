// The instruction-set cap: its names, and that a process started with TESSEL_CPU set uses
// nothing above it (the test command runs the kernel tests once per level that way).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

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
        {"sse2", int(CpuFeature::Sse2)},
        {"avx2", int(CpuFeature::Avx2)},
        {"avx512bw", int(CpuFeature::X86_64_v4)},
        {"native", int(CpuFeature::Avx512vbmi)},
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

TEST(CpuCap, ProcessUsesNothingAboveTheCap) {
    const char *value = std::getenv("TESSEL_CPU");
    int highest = int(CpuFeature::Avx512vbmi);
    if (value) cpuCapFromName(value, &highest);
    for (CpuFeature f :
         {CpuFeature::Sse2, CpuFeature::Avx2, CpuFeature::Avx512bw, CpuFeature::X86_64_v4, CpuFeature::Avx512vbmi})
        if (int(f) > highest) {
            EXPECT_FALSE(cpuSupports(f)) << int(f);
        }
    if (highest < 0) {
        EXPECT_EQ(resizePairKernel(), resizePairsPortable);
        EXPECT_EQ(toneRowKernel(), toneRowsPortable);
    }
    if (highest >= int(CpuFeature::Sse2) && highest < int(CpuFeature::Avx2) && cpuSupports(CpuFeature::Sse2)) {
        EXPECT_EQ(resizePairKernel(), resizePairsSse2);
    }
}

} // namespace

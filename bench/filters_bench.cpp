// Colour filters on a 4000 x 3000 24-bit photo-like image, beside a memcpy of the same bytes
// (the physical limit). Pillow's equivalents run in bench/peers/filters_pillow.py.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>

#include "core/dib.h"
#include "filters/filters.h"
#include "filters/gray_rows.h"
#include "filters/repaint_rows.h"
#include "filters/tone_rows.h"
#include "filters/tone_table.h"
#include "geometry/resize_rows.h"
#include "simd/cpu.h"

using namespace tessel;

namespace {

constexpr int Width = 4000, Height = 3000;

// Reports the first kernel whose supported() check passes; when none passes, the last entry's name
// is reported.
template <typename Info, std::size_t N> const char *chosenName(const Info (&kernels)[N]) {
    for (const Info &k : kernels)
        if (k.supported()) return k.name;
    return kernels[N - 1].name;
}

// The context lines of every run name the cap and the kernel each SIMD choice took under it.
const bool contextAdded = [] {
    // The variable is only read here, to be shown in the context lines.
    const char *cap = std::getenv("TESSEL_CPU");
    benchmark::AddCustomContext("TESSEL_CPU", cap && *cap ? cap : "(unset: native)");
    benchmark::AddCustomContext("kernel tone rows 24-bit", chosenName(ToneRowKernels));
    benchmark::AddCustomContext("kernel grey 24-bit", chosenName(GrayRowKernels));
    benchmark::AddCustomContext("kernel repaint 24-bit", chosenName(RepaintRowKernels));
    benchmark::AddCustomContext("kernel resize pairs", chosenName(ResizePairKernels));
    // Reports the highest of the two feature levels the processor supports, checked in that order,
    // else baseline.
    benchmark::AddCustomContext("plain loops built as", cpuSupports(CpuFeature::X86_64_v4) ? "x86-64-v4"
                                                        : cpuSupports(CpuFeature::Avx2)    ? "avx2"
                                                                                           : "baseline");
    // The lambda runs during static initialisation, before main, so the context lines are in place
    // before any benchmark runs.
    return true;
}();

// For 24 bits the rows of 12000 bytes have no padding, so (i / 3) % Width is the pixel's x: each
// byte is a ramp rising by one every 16 pixels, plus noise from 0 to 31.
DibPtr photo(unsigned bits = 24) {
    BitmapInfoHeader h{40, Width, Height, 1, std::uint16_t(bits), 0, 0, 0, 0, 0, 0};
    DibPtr dib = createDib(&h, nullptr);
    std::mt19937 noise(7);
    for (std::uint32_t i = 0; i < dib->imageBytes; ++i)
        dib->bits[i] = std::uint8_t((i / 3 % Width) / 16 + noise() % 32);
    return dib;
}

void setBytes(benchmark::State &state, const DibHandle *dib) {
    state.SetBytesProcessed(std::int64_t(state.iterations()) * dib->imageBytes);
}

void BM_memcpy(benchmark::State &state) {
    // Two separate images, so the copy goes between distinct buffers.
    DibPtr a = photo(), b = photo();
    for (auto _ : state) {
        std::memcpy(b->bits, a->bits, a->imageBytes);
        // ClobberMemory keeps the compiler from dropping the copy whose result is never read.
        benchmark::ClobberMemory();
    }
    setBytes(state, a.get());
}
BENCHMARK(BM_memcpy)->Unit(benchmark::kMillisecond);

// red, green, blue: the channels' parameters (one table for all three when they are equal).
void toneBench(benchmark::State &state, ChannelBuilder build, std::int32_t red, std::int32_t green, std::int32_t blue,
               unsigned bits) {
    DibPtr dib = photo(bits);
    for (auto _ : state) {
        // The table is built inside the loop, so each timing includes building it as well as
        // applying it.
        ToneTable table;
        buildToneTable(&table, build, red, green, blue);
        applyToneTable(dib.get(), &table);
        benchmark::ClobberMemory();
    }
    setBytes(state, dib.get());
}
// Equal channel parameters allow one shared table; the _three_tables variants pass different
// values to force a table per channel.
void BM_contrast_24(benchmark::State &s) { toneBench(s, contrastChannel, 60, 60, 60, 24); }
void BM_contrast_24_three_tables(benchmark::State &s) { toneBench(s, contrastChannel, 60, 30, -20, 24); }
void BM_gamma_24(benchmark::State &s) { toneBench(s, gammaChannel, 1500, 1500, 1500, 24); }
void BM_gamma_24_three_tables(benchmark::State &s) { toneBench(s, gammaChannel, 1500, 800, 2500, 24); }
void BM_contrast_16(benchmark::State &s) { toneBench(s, contrastChannel, 60, 60, 60, 16); }
void BM_contrast_32(benchmark::State &s) { toneBench(s, contrastChannel, 60, 60, 60, 32); }
BENCHMARK(BM_contrast_24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_contrast_24_three_tables)->Unit(benchmark::kMillisecond);

// Each 24-bit kernel on its own (contrast 60 tables), to compare the instruction sets.
void BM_contrast_24_kernel(benchmark::State &state) {
    // The argument indexes the kernel list, and DenseRange registers one run per entry.
    const ToneRowKernelInfo &kernel = ToneRowKernels[state.range(0)];
    state.SetLabel(kernel.name);
    if (!kernel.supported()) return state.SkipWithError("not supported by this processor");
    DibPtr dib = photo();
    ToneTable table;
    buildToneTable(&table, contrastChannel, 60, 60, 60);
    for (auto _ : state) {
        // One call covers all Width * Height pixels, which works because the 24-bit rows are
        // contiguous with no padding.
        kernel.run(dib->bits, std::size_t(Width) * Height, table);
        benchmark::ClobberMemory();
    }
    setBytes(state, dib.get());
}
BENCHMARK(BM_contrast_24_kernel)->DenseRange(0, std::size(ToneRowKernels) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gamma_24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gamma_24_three_tables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_contrast_16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_contrast_32)->Unit(benchmark::kMillisecond);

// Full strength (plain grey) and partial strengths, which blend each channel with the grey.
void BM_gray_24(benchmark::State &state) {
    DibPtr dib = photo();
    auto strength = std::int32_t(state.range(0));
    // The same image goes in on every iteration, with no fresh copy in between.
    for (auto _ : state) grayDib(dib.get(), strength);
    setBytes(state, dib.get());
}
BENCHMARK(BM_gray_24)->Arg(255)->Arg(128)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_repaint16_24(benchmark::State &state) {
    DibPtr dib = photo();
    RepaintPair pairs[16];
    // Pair i maps i * 0x030507 to 0xFFFFFF - i; for i = 2 that is 0x060A0E to 0xFFFFFD.
    for (std::uint32_t i = 0; i < 16; ++i) pairs[i] = RepaintPair{ColourRef{i * 0x030507u}, ColourRef{0xFFFFFFu - i}};
    for (auto _ : state) repaintDib(dib.get(), pairs, 16);
    setBytes(state, dib.get());
}
BENCHMARK(BM_repaint16_24)->Unit(benchmark::kMillisecond);

void BM_replace210_24(benchmark::State &state) {
    DibPtr dib = photo();
    for (auto _ : state) replaceChannels(dib.get(), 2, 1, 0);
    setBytes(state, dib.get());
}
BENCHMARK(BM_replace210_24)->Unit(benchmark::kMillisecond);

} // namespace

// 16-bit conversion of a 4000 x 3000 photo with error diffusion: each kernel in one pass, and
// Jarvis-Judice-Ninke in both two-pass modes.
#include <benchmark/benchmark.h>

#include "bench_images.h"
#include "convert/to16bit.h"
#include "hostapi/script_records.h"

namespace {

// The copy is made and freed with timing paused, so only the conversion is timed. The benchmark
// argument is the packed option value, passed through decodeDitherOption. The palette argument is
// nullptr. Items processed are source pixels, the same for every option.
void BM_convertTo16BitDithered_photo(benchmark::State &state) {
    const tessel::DibHandle *photo = benchimages::picture("photo");
    if (!photo) return state.SkipWithError("no photo");
    const auto option = std::int32_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        tessel::DibPtr image = tessel::copyDib(photo);
        state.ResumeTiming();
        if (!tessel::convertTo16BitDithered(image.get(), nullptr, tessel::decodeDitherOption(option)))
            state.SkipWithError("failed");
        state.PauseTiming();
        image.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * benchimages::pixelCount(photo));
}
BENCHMARK(BM_convertTo16BitDithered_photo)
    ->ArgName("ditherOption")
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(0x103)
    ->Arg(0x203)
    ->Arg(0x100000)
    ->Unit(benchmark::kMillisecond);

} // namespace

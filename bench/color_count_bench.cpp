// Counting the colours of a 4000 x 3000 photo (peer: Pillow's getcolors(1 << 24), printed by
// bench/peer_images.py).
#include <benchmark/benchmark.h>

#include "bench_images.h"
#include "convert/color_count.h"

namespace {

void BM_countColors24_photo(benchmark::State &state) {
    const tessel::DibHandle *photo = benchimages::picture("photo");
    // Returning the void result of SkipWithError ends the benchmark before the timed loop.
    if (!photo) return state.SkipWithError("no photo");
    std::uint32_t count = 0;
    for (auto _ : state) benchmark::DoNotOptimize(count = tessel::countColors(photo));
    // The counter shows the count from the last iteration.
    state.counters["colours"] = count;
    state.SetItemsProcessed(state.iterations() * benchimages::pixelCount(photo));
    state.SetBytesProcessed(state.iterations() * benchimages::pixelCount(photo) * 3);
}
// At least two seconds of timing per run.
BENCHMARK(BM_countColors24_photo)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

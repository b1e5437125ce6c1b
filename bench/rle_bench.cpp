// Run-length compression and expansion of a 4000 x 3000 8-bit image, photo-like and flat.
// Bytes per second count the plain pixel bytes on both ways.
#include <benchmark/benchmark.h>

#include "dib/rle.h"
#include "dib_bench_images.h"

namespace {

// Each iteration compresses a fresh copy, made while timing is paused, because compressRle
// rewrites the image it is given. Afterwards imageBytes holds the stream size, which the
// stream_bytes counter reports from the last iteration. Bytes processed count the source's plain
// pixel bytes.
void BM_compressRle(benchmark::State &state) {
    tessel::DibPtr source = dibbench::makeImage(8, state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        tessel::DibPtr work = tessel::copyDib(source.get());
        state.ResumeTiming();
        if (!tessel::compressRle(work.get())) state.SkipWithError("compressRle failed");
        state.counters["stream_bytes"] = double(work->imageBytes);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(source->imageBytes));
}
BENCHMARK(BM_compressRle)->ArgName("flat")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_expandRle(benchmark::State &state) {
    tessel::DibPtr source = dibbench::makeImage(8, state.range(0) != 0);
    const std::int64_t plainBytes = source->imageBytes;
    // plainBytes is read before this call because compression replaces imageBytes with the stream
    // length; every later iteration starts from this compressed source.
    tessel::compressRle(source.get());
    for (auto _ : state) {
        state.PauseTiming();
        // Expansion also works in place, so each iteration takes a new copy of the compressed
        // source.
        tessel::DibPtr work = tessel::copyDib(source.get());
        state.ResumeTiming();
        if (!tessel::expandRle(work.get())) state.SkipWithError("expandRle failed");
    }
    state.SetBytesProcessed(state.iterations() * plainBytes);
}
BENCHMARK(BM_expandRle)->ArgName("flat")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

// Cutting a 2000 x 1500 window out of a 4000 x 3000 image, plain and mirrored both ways;
// bytes per second count the cut's pixel bytes.
#include <benchmark/benchmark.h>

#include "dib/cut.h"
#include "dib_bench_images.h"

namespace {

void BM_cutDib(benchmark::State &state) {
    const int bits = int(state.range(0));
    const bool mirrored = state.range(1) != 0;
    tessel::DibPtr source = dibbench::makeImage(bits, false);
    std::int64_t out = 0;
    for (auto _ : state) {
        tessel::DibPtr cut = tessel::cutDib(source.get(), 1000, 750, mirrored ? -2000 : 2000, mirrored ? -1500 : 1500);
        if (!cut) state.SkipWithError("cutDib failed");
        out = cut->imageBytes;
        benchmark::DoNotOptimize(cut->bits);
    }
    state.SetBytesProcessed(state.iterations() * out);
}
BENCHMARK(BM_cutDib)->ArgNames({"bits", "mirrored"})->ArgsProduct({{8, 24}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace

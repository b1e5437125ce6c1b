// Conversion of a 4000 x 3000 image to 24 bits from every depth; bytes per second count the
// 24-bit output. The copy each iteration converts is made outside the timing.
#include <benchmark/benchmark.h>

#include "convert/to24bit.h"
#include "dib_bench_images.h"

namespace {

void BM_convertTo24Bit(benchmark::State &state) {
    tessel::DibPtr source = dibbench::makeImage(int(state.range(0)), false);
    std::int64_t out = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tessel::DibPtr work = tessel::copyDib(source.get());
        state.ResumeTiming();
        if (!tessel::convertTo24Bit(work.get())) state.SkipWithError("convertTo24Bit failed");
        out = work->imageBytes;
    }
    state.SetBytesProcessed(state.iterations() * out);
}
BENCHMARK(BM_convertTo24Bit)->ArgName("bits")->Arg(1)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

} // namespace

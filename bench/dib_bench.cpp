// Making and copying large images: the floor every in-place operation stands on.
#include <benchmark/benchmark.h>

#include "core/dib.h"

namespace {

// An uncompressed 24-bit header with no resolution and no colour table.
tessel::BitmapInfoHeader header(int width, int height) {
    return tessel::BitmapInfoHeader{40, width, height, 1, 24, 0, 0, 0, 0, 0, 0};
}

void BM_createDib(benchmark::State &state) {
    auto h = header(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        tessel::DibPtr dib = tessel::createDib(&h, nullptr);
        benchmark::DoNotOptimize(dib.get());
    }
    // 4000 x 3000 x 3 = 36,000,000 bytes per iteration; this equals the pixel block because
    // 12000-byte rows need no padding.
    state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1) * 3);
}
BENCHMARK(BM_createDib)->Args({4000, 3000})->Unit(benchmark::kMillisecond);

void BM_copyDib(benchmark::State &state) {
    auto h = header(int(state.range(0)), int(state.range(1)));
    // The source pixels are never filled, since the copy time does not depend on their values.
    tessel::DibPtr source = tessel::createDib(&h, nullptr);
    for (auto _ : state) {
        tessel::DibPtr copy = tessel::copyDib(source.get());
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1) * 3);
}
BENCHMARK(BM_copyDib)->Args({4000, 3000})->Unit(benchmark::kMillisecond);

} // namespace

// The memory limits the fastest calls are measured against, in the same run: one memmove of
// the 4000 x 3000 24-bit photo's pixels (36 MB) into memory already in use, the limit of a call
// that reads the photo; and a memmove of an output's bytes into newly allocated memory, its
// page faults included, the limit of a call that makes a new image of that size (8000 x 6000
// for the enlarging resize, 4950 x 4950 for the 45-degree turn).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::size_t stride24(std::int64_t width) { return std::size_t(width * 3 + 3) & ~std::size_t(3); }

void BM_memmove_photo(benchmark::State &state) {
    const std::size_t bytes = stride24(4000) * 3000;
    std::vector<unsigned char> from(bytes, 1), to(bytes, 2);
    for (auto _ : state) {
        std::memmove(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_memmove_photo)->Unit(benchmark::kMillisecond);

void BM_memmove_into_new(benchmark::State &state) {
    const std::size_t bytes = stride24(state.range(0)) * std::size_t(state.range(1));
    std::vector<unsigned char> from(bytes, 1);
    for (auto _ : state) {
        void *to = std::malloc(bytes);
        std::memmove(to, from.data(), bytes);
        benchmark::DoNotOptimize(to);
        std::free(to);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_memmove_into_new)->Args({8000, 6000})->Args({4950, 4950})->Unit(benchmark::kMillisecond);

} // namespace

// Geometry on a 4000 x 3000 24-bit photo-like image. Pillow's equivalents of the same cells
// run in bench/peers/geometry_pillow.py.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "core/dib.h"
#include "geometry/geometry.h"

using namespace tessel;

namespace {

// Same fill as the filter benchmarks: for 24 bits, a ramp rising every 16 pixels along the row
// plus noise from 0 to 31.
DibPtr photo(int width = 4000, int height = 3000) {
    BitmapInfoHeader h{40, width, height, 1, 24, 0, 0, 0, 0, 0, 0};
    DibPtr dib = createDib(&h, nullptr);
    std::mt19937 noise(7);
    for (std::uint32_t i = 0; i < dib->imageBytes; ++i)
        dib->bits[i] = std::uint8_t((i / 3 % width) / 16 + noise() % 32);
    return dib;
}

void resizeTo(benchmark::State &state, int width, int height) {
    DibPtr source = photo();
    for (auto _ : state) {
        // The copy is kept out of the timing, yet it gives each iteration an untouched 4000 x 3000
        // source instead of the previous iteration's result.
        state.PauseTiming();
        DibPtr dib = copyDib(source.get());
        state.ResumeTiming();
        resizeDib(dib.get(), width, height);
    }
    // The bytes come from the source size for every target, so the rates measure input handled and
    // compare across target sizes.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * source->imageBytes);
}
void BM_resize_to_1000x750(benchmark::State &s) { resizeTo(s, 1000, 750); }
void BM_resize_to_8000x6000(benchmark::State &s) { resizeTo(s, 8000, 6000); }
void BM_resize_to_1234x987(benchmark::State &s) { resizeTo(s, 1234, 987); }
BENCHMARK(BM_resize_to_1000x750)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_resize_to_8000x6000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_resize_to_1234x987)->Unit(benchmark::kMillisecond);

// A turn by a quarter, or by 45 degrees on the given background: on black the zeroed result
// already holds the uncovered corners, on any other colour they are written.
void turnBy(benchmark::State &state, bool quarter, BgrPixel background = {}) {
    DibPtr source = photo();
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy each time, outside the timing, so every turn starts from the unturned
        // picture.
        DibPtr dib = copyDib(source.get());
        state.ResumeTiming();
        if (quarter)
            turnDib(dib.get(), 90);
        else
            turnDibByAngle(dib.get(), 45000, background);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * source->imageBytes);
}
void BM_turn_quarter(benchmark::State &s) { turnBy(s, true); }
void BM_turn_45_degrees(benchmark::State &s) { turnBy(s, false); }
// The default background is {}, the black case described above.
void BM_turn_45_degrees_on_white(benchmark::State &s) { turnBy(s, false, BgrPixel{255, 255, 255}); }
BENCHMARK(BM_turn_quarter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_turn_45_degrees)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_turn_45_degrees_on_white)->Unit(benchmark::kMillisecond);

void BM_paste_2000x1500(benchmark::State &state) {
    DibPtr destination = photo(), source = photo(2000, 1500), mask;
    BitmapInfoHeader m{40, 2000, 1500, 1, 8, 0, 0, 0, 0, 0, 0};
    // An 8-bit mask the same size as the source.
    mask = createDib(&m, nullptr);
    std::memset(mask->bits, 128, mask->imageBytes); // half weight, as the peer's mask
    // The benchmark argument becomes the paste mode, so DenseRange(0, 4) runs modes 0 to 4.
    PasteRequest r{500, 500, 0, 0, 0, 0, PasteMode(state.range(0)), 40, toBgr(ColourRef{0x102030}), 40, mask.get()};
    // The destination is never restored, so each paste lands on the result of the previous one.
    for (auto _ : state) pasteDib(destination.get(), source.get(), r);
    // Counted from the pasted source: 2000 x 1500 x 3 = 9,000,000 bytes per paste.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * source->imageBytes);
}
BENCHMARK(BM_paste_2000x1500)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace

// The 8-bit reduction of a 4000 x 3000 photo (median cut with Floyd-Steinberg, and without
// diffusion), next to Pillow's quantize(256, MEDIANCUT) printed by bench/peer_images.py; and
// the mean squared error against the source on the peer pictures.
#include <benchmark/benchmark.h>

#include "bench_images.h"
#include "convert/to8bit.h"
#include "hostapi/script_records.h"

namespace {

// As in the 16-bit benchmark, copying and freeing are untimed. The palette option is left at its
// default {}; only the dither option varies. Its two values match the ones qualityOf pairs with
// each palette option.
void BM_convertTo8Bit_photo(benchmark::State &state) {
    const tessel::DibHandle *photo = benchimages::picture("photo");
    if (!photo) return state.SkipWithError("no photo");
    const auto option = std::int32_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        tessel::DibPtr image = tessel::copyDib(photo);
        state.ResumeTiming();
        if (!tessel::convertTo8Bit(image.get(), {}, tessel::decodeDitherOption(option))) state.SkipWithError("failed");
        state.PauseTiming();
        image.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * benchimages::pixelCount(photo));
}
BENCHMARK(BM_convertTo8Bit_photo)->ArgName("ditherOption")->Arg(0)->Arg(0x100000)->Unit(benchmark::kMillisecond);

// Mean squared error per channel between a 24-bit picture and its 8-bit reduction.
double meanSquaredError(const tessel::DibHandle *source, const tessel::DibHandle *reduced) {
    // The source must be a 24-bit picture and the reduced image an 8-bit palette image of the same
    // size. Each reduced byte indexes the palette, and each source pixel is read as blue, green,
    // red bytes. For example, source (10, 20, 30) against palette entry (12, 20, 27) adds 4 + 0 +
    // 9 = 13.
    const tessel::BitmapInfoHeader &h = tessel::dibHeader(source);
    const tessel::RgbQuad *palette = tessel::dibPalette(reduced);
    double sum = 0;
    for (int y = 0; y < h.biHeight; ++y) {
        const std::uint8_t *s = tessel::dibRow(source, y), *r = tessel::dibRow(reduced, y);
        for (int x = 0; x < h.biWidth; ++x) {
            const tessel::RgbQuad &q = palette[r[x]];
            const double db = s[3 * x] - q.blue, dg = s[3 * x + 1] - q.green, dr = s[3 * x + 2] - q.red;
            sum += db * db + dg * dg + dr * dr;
        }
    }
    // The sum is divided by three channels times the pixel count, so the result is per channel. A
    // 4000 x 3000 picture divides by 36,000,000.
    return sum / (3.0 * h.biWidth * h.biHeight);
}

// Copying happens inside the loop, but timing here is incidental: the benchmarks run one iteration
// and report mse. On a failed conversion the function returns before setting the counter.
void qualityOf(benchmark::State &state, const char *name) {
    const tessel::DibHandle *picture = benchimages::picture(name);
    if (!picture) return state.SkipWithError("picture missing: run bench/peer_images.py");
    const auto paletteOption = std::int32_t(state.range(0)), ditherOption = std::int32_t(state.range(1));
    double mse = 0;
    for (auto _ : state) {
        tessel::DibPtr image = tessel::copyDib(picture);
        if (!tessel::convertTo8Bit(image.get(), tessel::decodePaletteOption(paletteOption),
                                   tessel::decodeDitherOption(ditherOption)))
            return state.SkipWithError("failed");
        mse = meanSquaredError(picture, image.get());
    }
    state.counters["mse"] = mse;
}

// Defines one benchmark per picture with four option pairs: palette options 0 and 0x201, each
// combined with dither options 0x100000 and 0.
#define QUALITY(name, id)                                                                                              \
    void BM_medianCutQuality_##id(benchmark::State &state) { qualityOf(state, name); }                                 \
    BENCHMARK(BM_medianCutQuality_##id)                                                                                \
        ->ArgNames({"paletteOption", "ditherOption"})                                                                  \
        ->Args({0, 0x100000})                                                                                          \
        ->Args({0, 0})                                                                                                 \
        ->Args({0x201, 0x100000})                                                                                      \
        ->Args({0x201, 0})                                                                                             \
        ->Iterations(1)                                                                                                \
        ->Unit(benchmark::kMillisecond);

// Each name is looked up through benchimages::picture. A missing picture skips the benchmark with
// a message naming the script that makes it.
QUALITY("photo", photo)
QUALITY("photo-1165", photo1165)
QUALITY("gradient", gradient)
QUALITY("screen", screen)

} // namespace

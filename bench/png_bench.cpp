// PNG decode and encode of the 4000 x 3000 photo as 24-bit RGB and as an 8-bit palette image,
// from and to files, with libpng's default compression level and row filters. Pillow's
// Image.open(...).load() and save(..., 'PNG') of the same files and pixels, with the same zlib
// level and strategy, run in bench/peers/jpeg_png_pillow.py.
// Counters: fileBytes = the size of the file read or written.
#include <benchmark/benchmark.h>

#include "codec_files.h"

namespace {

void BM_readPng_photo(benchmark::State &state) {
    std::string file = codecfiles::pngFile(state.range(0));
    if (file.empty()) return state.SkipWithError("no photo files");
    for (auto _ : state) {
        tessel::DibPtr dib = tessel::readPng(file.c_str());
        if (!dib) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(dib.get());
    }
    state.SetItemsProcessed(state.iterations() * 4000 * 3000);
    state.counters["fileBytes"] = double(std::filesystem::file_size(file));
}
BENCHMARK(BM_readPng_photo)->ArgName("bits")->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_writePng_photo(benchmark::State &state) {
    const tessel::DibHandle *picture = codecfiles::picture(state.range(0));
    if (!picture) return state.SkipWithError("no photo files");
    std::string out = codecfiles::outputPath("tessel-bench-photo.png");
    for (auto _ : state)
        if (!tessel::writePng(out.c_str(), picture, 0)) state.SkipWithError("encode failed");
    state.SetItemsProcessed(state.iterations() * benchimages::pixelCount(picture));
    state.counters["fileBytes"] = double(std::filesystem::file_size(out));
}
BENCHMARK(BM_writePng_photo)->ArgName("bits")->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace

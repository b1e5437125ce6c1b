// JPEG decode and encode (quality 90, baseline, no subsampling) of the 4000 x 3000 photo, from
// and to files. Pillow's Image.open(...).load() and save(..., quality=90, subsampling=0) of the
// same file and pixels, over the same libjpeg, run in bench/peers/jpeg_png_pillow.py.
// Counters: fileBytes = the size of the file read or written.
#include <benchmark/benchmark.h>

#include "codec_files.h"

namespace {

void BM_readJpeg_photo(benchmark::State &state) {
    std::string file = codecfiles::file("photo.jpg");
    if (file.empty()) return state.SkipWithError("no photo files");
    for (auto _ : state) {
        tessel::DibPtr dib = tessel::readJpeg(file.c_str());
        if (!dib) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(dib.get());
    }
    state.SetItemsProcessed(state.iterations() * 4000 * 3000);
    state.counters["fileBytes"] = double(std::filesystem::file_size(file));
}
BENCHMARK(BM_readJpeg_photo)->Unit(benchmark::kMillisecond);

void BM_writeJpeg_photo_q90(benchmark::State &state) {
    const tessel::DibHandle *photo = codecfiles::picture(24);
    if (!photo) return state.SkipWithError("no photo files");
    std::string out = codecfiles::outputPath("tessel-bench-photo.jpg");
    for (auto _ : state)
        if (!tessel::writeJpeg(out.c_str(), photo, 90, 0)) state.SkipWithError("encode failed");
    state.SetItemsProcessed(state.iterations() * benchimages::pixelCount(photo));
    state.counters["fileBytes"] = double(std::filesystem::file_size(out));
}
BENCHMARK(BM_writeJpeg_photo_q90)->Unit(benchmark::kMillisecond);

} // namespace

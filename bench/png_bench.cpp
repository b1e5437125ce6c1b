// PNG decode and encode of a 4000 x 3000 photo, as 24-bit RGB and as an 8-bit palette image,
// beside Pillow doing the same work with the same libpng and zlib.
#include <benchmark/benchmark.h>

#include "codec_peer.h"
#include "codecs/png.h"

namespace {

constexpr double PhotoPixels = 4000.0 * 3000.0;

const char *pngFile(std::int64_t bits) { return bits == 8 ? "/photo.p8.png" : "/photo.png"; }

void BM_pngDecode_4000x3000(benchmark::State &state) {
    std::string file = codecbench::photoDir() + pngFile(state.range(0));
    for (auto _ : state) {
        tessel::DibPtr dib = tessel::readPng(file.c_str());
        if (!dib) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(dib.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * PhotoPixels * 3));
}
BENCHMARK(BM_pngDecode_4000x3000)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_pillow_pngDecode_4000x3000(benchmark::State &state) {
    codecbench::runPillow(state, "png-decode", codecbench::photoDir() + pngFile(state.range(0)), PhotoPixels);
}
BENCHMARK(BM_pillow_pngDecode_4000x3000)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_pngEncode_4000x3000(benchmark::State &state) {
    tessel::DibPtr dib = tessel::readPng((codecbench::photoDir() + pngFile(state.range(0))).c_str());
    std::string out = codecbench::photoDir() + "/ours.png";
    for (auto _ : state)
        if (!tessel::writePng(out.c_str(), dib.get(), 0)) state.SkipWithError("encode failed");
    state.SetBytesProcessed(std::int64_t(state.iterations() * PhotoPixels * 3));
}
BENCHMARK(BM_pngEncode_4000x3000)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_pillow_pngEncode_4000x3000(benchmark::State &state) {
    codecbench::runPillow(state, "png-encode", codecbench::photoDir() + pngFile(state.range(0)), PhotoPixels);
}
BENCHMARK(BM_pillow_pngEncode_4000x3000)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

} // namespace

// JPEG decode and encode (quality 90) of a 4000 x 3000 photo, beside Pillow doing the same
// work with the same libjpeg.
#include <benchmark/benchmark.h>

#include "codec_peer.h"
#include "codecs/jpeg.h"

namespace {

constexpr double PhotoPixels = 4000.0 * 3000.0;

void BM_jpegDecode_4000x3000(benchmark::State &state) {
    std::string file = codecbench::photoDir() + "/photo.jpg";
    for (auto _ : state) {
        tessel::DibPtr dib = tessel::readJpeg(file.c_str());
        if (!dib) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(dib.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * PhotoPixels * 3));
}
BENCHMARK(BM_jpegDecode_4000x3000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_pillow_jpegDecode_4000x3000(benchmark::State &state) {
    codecbench::runPillow(state, "jpeg-decode", codecbench::photoDir() + "/photo.jpg", PhotoPixels);
}
BENCHMARK(BM_pillow_jpegDecode_4000x3000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_jpegEncode_4000x3000_q90(benchmark::State &state) {
    tessel::DibPtr dib = tessel::readJpeg((codecbench::photoDir() + "/photo.jpg").c_str());
    std::string out = codecbench::photoDir() + "/ours.jpg";
    for (auto _ : state)
        if (!tessel::writeJpeg(out.c_str(), dib.get(), 90, 0)) state.SkipWithError("encode failed");
    state.SetBytesProcessed(std::int64_t(state.iterations() * PhotoPixels * 3));
}
BENCHMARK(BM_jpegEncode_4000x3000_q90)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_pillow_jpegEncode_4000x3000_q90(benchmark::State &state) {
    codecbench::runPillow(state, "jpeg-encode", codecbench::photoDir() + "/photo.jpg", PhotoPixels);
}
BENCHMARK(BM_pillow_jpegEncode_4000x3000_q90)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

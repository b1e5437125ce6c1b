// Writing GIF files from 24-bit pictures (reduction to 256 colours, then LZW coding): the
// 4000 x 3000 photo as one image, and a 60-frame 640 x 480 animation of windows cut from it.
// Pillow's save(..., 'GIF') and save_all of the same pictures run in bench/peers/gif_pillow.py.
// Counters: fileBytes = the size of the file written.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_images.h"
#include "codecs/gif.h"

namespace {

std::string outputPath(const char *name) { return (std::filesystem::temp_directory_path() / name).string(); }

void BM_writeGif_photo(benchmark::State &state) {
    const tessel::DibHandle *photo = benchimages::picture("photo");
    if (!photo) return state.SkipWithError("no photo");
    std::string path = outputPath("tessel-bench-photo.gif");
    for (auto _ : state)
        if (!tessel::writeGif(path.c_str(), photo, tessel::GifWriteOptions())) state.SkipWithError("write failed");
    state.SetItemsProcessed(state.iterations() * benchimages::pixelCount(photo));
    state.counters["fileBytes"] = double(std::filesystem::file_size(path));
}
BENCHMARK(BM_writeGif_photo)->Unit(benchmark::kMillisecond);

// Frame i is the 640 x 480 window at (50 i, 30 i) of the photo (top-left origin), as the peer cuts it.
std::vector<tessel::DibPtr> animationFrames(const tessel::DibHandle *photo) {
    std::vector<tessel::DibPtr> frames;
    const tessel::BitmapInfoHeader &h = tessel::dibHeader(photo);
    std::uint32_t stride = tessel::dibStride(photo);
    for (int i = 0; i < 60; ++i) {
        tessel::BitmapInfoHeader fh{40, 640, 480, 1, 24, 0, 0, 0, 0, 0, 0};
        tessel::DibPtr frame = tessel::createDib(&fh, nullptr);
        std::uint32_t frameStride = tessel::dibStride(frame.get());
        for (int y = 0; y < 480; ++y) {
            int sourceRow = h.biHeight - 1 - (30 * i + y); // bottom-up storage
            std::memcpy(frame->bits + std::size_t(479 - y) * frameStride,
                        photo->bits + std::size_t(sourceRow) * stride + std::size_t(50 * i) * 3, 640 * 3);
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

void BM_writeGifAnimation_60x640x480(benchmark::State &state) {
    const tessel::DibHandle *photo = benchimages::picture("photo");
    if (!photo || tessel::dibHeader(photo).biWidth < 640 + 50 * 59 || tessel::dibHeader(photo).biHeight < 480 + 30 * 59)
        return state.SkipWithError("no 4000 x 3000 photo");
    std::vector<tessel::DibPtr> owned = animationFrames(photo);
    std::vector<const tessel::DibHandle *> frames;
    for (const tessel::DibPtr &frame : owned) frames.push_back(frame.get());
    std::string path = outputPath("tessel-bench-animation.gif");
    for (auto _ : state)
        if (!tessel::writeGifAnimation(path.c_str(), frames, 10)) state.SkipWithError("write failed");
    state.SetItemsProcessed(state.iterations() * 60 * 640 * 480);
    state.counters["fileBytes"] = double(std::filesystem::file_size(path));
}
BENCHMARK(BM_writeGifAnimation_60x640x480)->Unit(benchmark::kMillisecond);

} // namespace

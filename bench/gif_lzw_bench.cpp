// GIF LZW coding of a 4000 x 3000 8-bit image, side by side with giflib: decoding against
// DGifSlurp (both read the same giflib-written file from memory), encoding against EGifPutLine
// (both write to memory). Two pictures: photo-like (dithered gradients with noise) and flat
// graphics (large areas with text-like strokes). The whole reader (file to DIB) is measured
// against giflib's DGifOpenFileName + DGifSlurp on the same file. Counters: encodedBytes = the
// stream's size.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codecs/gif.h"
#include "codecs/gif_io.h"
#include "codecs/gif_lzw.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int Width = 4000, Height = 3000;

// Top-down 8-bit rows, width bytes each. Both pictures use all 256 indices.
Bytes photo() {
    Bytes p(std::size_t(Width) * Height);
    std::mt19937 rng(5);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            double v = 128 + 90 * std::sin(x / 700.0) * std::cos(y / 500.0) + 30.0 * x / Width;
            int dither = int(rng() % 9) - 4 + ((x ^ y) & 1) * 2;
            p[std::size_t(y) * Width + std::size_t(x)] = std::uint8_t(std::clamp(int(v) + dither, 0, 255));
        }
    return p;
}

Bytes flat() {
    Bytes p(std::size_t(Width) * Height);
    std::mt19937 rng(9);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            p[std::size_t(y) * Width + std::size_t(x)] = std::uint8_t(16 * ((x / 400 + y / 300) % 4));
    // Lines of "text": short strokes in a dark colour.
    for (int line = 0; line < 120; ++line)
        for (int glyph = 0; glyph < 300; ++glyph) {
            int gx = 40 + glyph * 13, gy = 20 + line * 25;
            unsigned shape = rng();
            for (int s = 0; s < 6; ++s)
                if (shape >> s & 1)
                    for (int k = 0; k < 9; ++k) {
                        int x = gx + (s < 3 ? s * 4 : k / 2), y = gy + (s < 3 ? k * 2 : (s - 3) * 8);
                        if (x < Width && y < Height) p[std::size_t(y) * Width + std::size_t(x)] = 200 + std::uint8_t(s);
                    }
        }
    return p;
}

const Bytes &picture(int which) {
    static const Bytes pictures[2] = {photo(), flat()};
    return pictures[which];
}

// The same picture as the bottom-up, padded block of an 8-bit DIB (the width is a multiple of 4).
const Bytes &dibBlock(int which) {
    static Bytes blocks[2];
    if (blocks[which].empty()) {
        const Bytes &p = picture(which);
        blocks[which].resize(p.size());
        for (int y = 0; y < Height; ++y)
            std::memcpy(&blocks[which][std::size_t(Height - 1 - y) * Width], &p[std::size_t(y) * Width], Width);
    }
    return blocks[which];
}

int writeToVector(GifFileType *g, const GifByteType *data, int n) {
    auto *out = static_cast<Bytes *>(g->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

Bytes giflibEncode(const Bytes &pixels) {
    Bytes out;
    out.reserve(pixels.size() + 4096);
    int err = 0;
    GifFileType *g = EGifOpen(&out, writeToVector, &err);
    ColorMapObject *map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i) map->Colors[i] = {GifByteType(i), GifByteType(i), GifByteType(i)};
    EGifPutScreenDesc(g, Width, Height, 8, 0, map);
    EGifPutImageDesc(g, 0, 0, Width, Height, false, nullptr);
    for (int y = 0; y < Height; ++y) EGifPutLine(g, const_cast<GifPixelType *>(&pixels[std::size_t(y) * Width]), Width);
    EGifCloseFile(g, &err);
    GifFreeMapObject(map);
    return out;
}

Bytes tesselEncode(int which, std::vector<char> &buffer) {
    std::FILE *f = fmemopen(buffer.data(), buffer.size(), "wb");
    tessel::writeGifPixels(dibBlock(which).data(), Width, Height, 8, f, false, true, tessel::GifDefaultDictionarySize);
    long n = std::ftell(f);
    std::fclose(f);
    return Bytes(buffer.begin(), buffer.begin() + n);
}

const Bytes &giflibFile(int which) {
    static Bytes files[2];
    if (files[which].empty()) files[which] = giflibEncode(picture(which));
    return files[which];
}

// Offset of the image data (after the code-size byte) in a file with a 256-entry global table
// and nothing before the image descriptor.
constexpr std::size_t DataOffset = 13 + 768 + 10 + 1;

void setCounters(benchmark::State &state, std::size_t encoded) {
    state.SetBytesProcessed(std::int64_t(state.iterations()) * Width * Height);
    state.counters["encodedBytes"] = double(encoded);
}

void BM_GifDecode_tessel(benchmark::State &state) {
    int which = int(state.range(0));
    const Bytes &file = giflibFile(which);
    Bytes bits(std::size_t(Width) * Height);
    for (auto _ : state) {
        std::FILE *f = fmemopen(const_cast<std::uint8_t *>(file.data() + DataOffset), file.size() - DataOffset, "rb");
        unsigned depth = 8;
        if (!tessel::readGifPixels(bits.data(), Width, Height, &depth, 8, f, false))
            state.SkipWithError("decode failed");
        std::fclose(f);
        benchmark::DoNotOptimize(bits.data());
    }
    if (bits != dibBlock(which)) state.SkipWithError("decoded pixels differ");
    setCounters(state, file.size());
}

void BM_GifDecode_giflib(benchmark::State &state) {
    int which = int(state.range(0));
    const Bytes &file = giflibFile(which);
    struct Source {
        const Bytes *b;
        std::size_t pos;
    };
    for (auto _ : state) {
        Source src{&file, 0};
        int err = 0;
        GifFileType *g = DGifOpen(
            &src,
            [](GifFileType *gf, GifByteType *buf, int len) -> int {
                auto *s = static_cast<Source *>(gf->UserData);
                std::size_t n = std::min(std::size_t(len), s->b->size() - s->pos);
                std::memcpy(buf, s->b->data() + s->pos, n);
                s->pos += n;
                return int(n);
            },
            &err);
        if (DGifSlurp(g) != GIF_OK) state.SkipWithError("giflib failed");
        benchmark::DoNotOptimize(g->SavedImages[0].RasterBits);
        DGifCloseFile(g, &err);
    }
    setCounters(state, file.size());
}

// The giflib-written file of a picture on disk, written once.
const std::string &giflibPath(int which) {
    static std::string paths[2];
    if (paths[which].empty()) {
        std::string path = "/tmp/tessel-bench-" + std::to_string(which) + ".gif";
        const Bytes &file = giflibFile(which);
        std::FILE *f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size()) std::abort();
        std::fclose(f);
        paths[which] = path;
    }
    return paths[which];
}

void BM_GifRead_tessel(benchmark::State &state) {
    int which = int(state.range(0));
    const std::string &path = giflibPath(which);
    for (auto _ : state) {
        tessel::DibPtr dib = tessel::readGif(path.c_str(), nullptr);
        if (!dib) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(dib.get());
    }
    tessel::DibPtr dib = tessel::readGif(path.c_str(), nullptr);
    if (!dib || !std::equal(dibBlock(which).begin(), dibBlock(which).end(), dib->bits))
        state.SkipWithError("read pixels differ");
    setCounters(state, giflibFile(which).size());
}

void BM_GifRead_giflib(benchmark::State &state) {
    int which = int(state.range(0));
    const std::string &path = giflibPath(which);
    for (auto _ : state) {
        int err = 0;
        GifFileType *g = DGifOpenFileName(path.c_str(), &err);
        if (!g || DGifSlurp(g) != GIF_OK) state.SkipWithError("giflib failed");
        benchmark::DoNotOptimize(g->SavedImages[0].RasterBits);
        DGifCloseFile(g, &err);
    }
    setCounters(state, giflibFile(which).size());
}

void BM_GifEncode_tessel(benchmark::State &state) {
    int which = int(state.range(0));
    std::vector<char> buffer(std::size_t(Width) * Height * 2);
    Bytes out;
    for (auto _ : state) {
        out = tesselEncode(which, buffer);
        benchmark::DoNotOptimize(out.data());
    }
    setCounters(state, out.size());
}

void BM_GifEncode_giflib(benchmark::State &state) {
    int which = int(state.range(0));
    Bytes out;
    for (auto _ : state) {
        out = giflibEncode(picture(which));
        benchmark::DoNotOptimize(out.data());
    }
    setCounters(state, out.size() - DataOffset - 1); // image data only, as for ours
}

// Argument 0: photo-like, 1: flat graphics.
BENCHMARK(BM_GifDecode_tessel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifDecode_giflib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifRead_tessel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifRead_giflib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifEncode_tessel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifEncode_giflib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

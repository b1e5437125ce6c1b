// GIF LZW coding of 4000 x 3000 images, side by side with giflib: decoding against DGifSlurp
// (both read the same giflib-written file from memory), encoding against EGifPutLine (both write
// to memory). Two 8-bit pictures: photo-like (dithered gradients with noise) and flat graphics
// (large areas with text-like strokes); decoding and reading also take the shapes that reach
// other row paths: flat graphics in 16 colours (a 4-bit image) and in 2 colours (1-bit), the
// photo interlaced, and the photo one pixel narrower (rows padded). The whole reader (file to
// DIB) is measured against giflib's DGifOpenFileName + DGifSlurp on the same file. Counters:
// encodedBytes = the stream's size.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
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

// The pictures: photo-like or flat, their width, colour bits and interlacing. Argument i of the
// decoding and reading benchmarks is Shapes[i]; encoding takes the first two.
struct Shape {
    bool photo;
    int width, bits;
    bool interlaced;
};
constexpr Shape Shapes[] = {
    {true, Width, 8, false},  {false, Width, 8, false}, {false, Width, 4, false},
    {false, Width, 1, false}, {true, Width, 8, true},   {true, Width - 1, 8, false},
};
constexpr int ShapeCount = int(sizeof Shapes / sizeof Shapes[0]);

// Top-down 8-bit rows, width bytes each. Both use all 256 indices at 8 bits.
Bytes photo(int width) {
    Bytes p(std::size_t(width) * Height);
    std::mt19937 rng(5);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = 128 + 90 * std::sin(x / 700.0) * std::cos(y / 500.0) + 30.0 * x / Width;
            int dither = int(rng() % 9) - 4 + ((x ^ y) & 1) * 2;
            p[std::size_t(y) * std::size_t(width) + std::size_t(x)] = std::uint8_t(std::clamp(int(v) + dither, 0, 255));
        }
    return p;
}

// Four background panels and six stroke colours; with fewer colour bits the panels and strokes
// take the low indices (in 1 bit: panels alternate 0 and 1, strokes are 1).
Bytes flat(int bits) {
    auto panel = [&](int k) { return std::uint8_t(bits == 8 ? 16 * k : bits == 4 ? k : k & 1); };
    auto stroke = [&](int s) { return std::uint8_t(bits == 8 ? 200 + s : bits == 4 ? 10 + s : 1); };
    Bytes p(std::size_t(Width) * Height);
    std::mt19937 rng(9);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) p[std::size_t(y) * Width + std::size_t(x)] = panel((x / 400 + y / 300) % 4);
    // Lines of "text": short strokes in a dark colour.
    for (int line = 0; line < 120; ++line)
        for (int glyph = 0; glyph < 300; ++glyph) {
            int gx = 40 + glyph * 13, gy = 20 + line * 25;
            unsigned shape = rng();
            for (int s = 0; s < 6; ++s)
                if (shape >> s & 1)
                    for (int k = 0; k < 9; ++k) {
                        int x = gx + (s < 3 ? s * 4 : k / 2), y = gy + (s < 3 ? k * 2 : (s - 3) * 8);
                        if (x < Width && y < Height) p[std::size_t(y) * Width + std::size_t(x)] = stroke(s);
                    }
        }
    return p;
}

const Bytes &picture(int which) {
    static Bytes pictures[ShapeCount];
    const Shape &s = Shapes[which];
    if (pictures[which].empty()) pictures[which] = s.photo ? photo(s.width) : flat(s.bits);
    return pictures[which];
}

unsigned dibDepth(int bits) { return bits == 1 ? 1 : bits <= 4 ? 4 : 8; }
std::size_t dibStride(const Shape &s) {
    return ((dibDepth(s.bits) * std::size_t(s.width) + 31) >> 3) & ~std::size_t(3);
}

// The picture as the bottom-up, padded pixel block of a DIB of its depth (padding zero).
const Bytes &dibBlock(int which) {
    static Bytes blocks[ShapeCount];
    const Shape &s = Shapes[which];
    if (blocks[which].empty()) {
        const Bytes &p = picture(which);
        unsigned depth = dibDepth(s.bits);
        std::size_t stride = dibStride(s);
        blocks[which].assign(stride * Height, 0);
        for (int y = 0; y < Height; ++y) {
            std::uint8_t *row = &blocks[which][std::size_t(Height - 1 - y) * stride];
            for (int x = 0; x < s.width; ++x) {
                unsigned v = p[std::size_t(y) * std::size_t(s.width) + std::size_t(x)];
                if (depth == 8)
                    row[x] = std::uint8_t(v);
                else if (depth == 4)
                    row[x / 2] |= std::uint8_t(v << (x % 2 ? 0 : 4));
                else
                    row[x / 8] |= std::uint8_t(v << (7 - x % 8));
            }
        }
    }
    return blocks[which];
}

int writeToVector(GifFileType *g, const GifByteType *data, int n) {
    auto *out = static_cast<Bytes *>(g->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// giflib writes the rows in the order given: an interlaced image gets them in pass order.
Bytes giflibEncode(const Shape &s, const Bytes &pixels) {
    Bytes out;
    out.reserve(pixels.size() + 4096);
    int err = 0;
    GifFileType *g = EGifOpen(&out, writeToVector, &err);
    int colours = 1 << s.bits;
    ColorMapObject *map = GifMakeMapObject(colours, nullptr);
    for (int i = 0; i < colours; ++i) {
        auto v = GifByteType(i * 255 / (colours - 1));
        map->Colors[i] = {v, v, v};
    }
    EGifPutScreenDesc(g, s.width, Height, s.bits, 0, map);
    EGifPutImageDesc(g, 0, 0, s.width, Height, s.interlaced, nullptr);
    auto put = [&](int y) {
        EGifPutLine(g, const_cast<GifPixelType *>(&pixels[std::size_t(y) * std::size_t(s.width)]), s.width);
    };
    if (!s.interlaced) {
        for (int y = 0; y < Height; ++y) put(y);
    } else {
        const int first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = first[pass]; y < Height; y += step[pass]) put(y);
    }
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
    static Bytes files[ShapeCount];
    if (files[which].empty()) files[which] = giflibEncode(Shapes[which], picture(which));
    return files[which];
}

// Offset of the image data (after the code-size byte) in a file with a global table and nothing
// before the image descriptor.
std::size_t dataOffset(int which) { return 13 + 3 * (std::size_t(1) << Shapes[which].bits) + 10 + 1; }

void setCounters(benchmark::State &state, std::size_t encoded) {
    state.SetBytesProcessed(std::int64_t(state.iterations()) * Width * Height);
    state.counters["encodedBytes"] = double(encoded);
}

void BM_GifDecode_tessel(benchmark::State &state) {
    int which = int(state.range(0));
    const Shape &s = Shapes[which];
    const Bytes &file = giflibFile(which);
    std::size_t offset = dataOffset(which);
    int minCodeSize = file[offset - 1];
    Bytes bits(dibBlock(which).size());
    for (auto _ : state) {
        std::FILE *f = fmemopen(const_cast<std::uint8_t *>(file.data() + offset), file.size() - offset, "rb");
        unsigned depth = unsigned(s.bits);
        if (!tessel::readGifPixels(bits.data(), s.width, Height, &depth, minCodeSize, f, s.interlaced))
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
    static std::string paths[ShapeCount];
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
        out = giflibEncode(Shapes[which], picture(which));
        benchmark::DoNotOptimize(out.data());
    }
    setCounters(state, out.size() - dataOffset(which) - 1); // image data only, as for ours
}

// Argument: the shape (0 photo-like, 1 flat graphics, 2 flat in 16 colours, 3 flat in 2 colours,
// 4 photo interlaced, 5 photo with padded rows).
BENCHMARK(BM_GifDecode_tessel)->DenseRange(0, ShapeCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifDecode_giflib)->DenseRange(0, ShapeCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifRead_tessel)->DenseRange(0, ShapeCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifRead_giflib)->DenseRange(0, ShapeCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifEncode_tessel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifEncode_giflib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

// BMP read and write of a 4000 x 3000 picture (24- and 8-bit), next to the floor a user would
// compare with: a plain fread / fwrite of the same bytes into / from a fresh buffer.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codecs/bmp.h"
#include "core/dib.h"

namespace {

constexpr int Width = 4000, Height = 3000;

// The process id keeps runs that happen at the same time apart; for pid 4242, "source" and 24 bits
// the path is /tmp/tessel-bench-4242-source-24.bmp.
std::string benchFile(int bits, const char *what) {
    return "/tmp/tessel-bench-" + std::to_string(getpid()) + "-" + what + "-" + std::to_string(bits) + ".bmp";
}

// A photo-like picture (smooth ramps, no long runs) of the given depth.
tessel::DibPtr makeImage(int bits) {
    tessel::BitmapInfoHeader h{40, Width, Height, 1, std::uint16_t(bits), 0, 0, 2835, 2835, 0, 0};
    tessel::DibPtr dib = tessel::createDib(&h, nullptr);
    // Byte i gets (7i + i/4096) mod 256, so neighbouring bytes differ by 7 and the pattern shifts
    // every 4096 bytes; the fill covers the whole pixel block, row padding included.
    for (std::uint32_t i = 0; i < dib->imageBytes; ++i) dib->bits[i] = std::uint8_t((i * 7 + i / 4096) & 0xFF);
    return dib;
}

// The file every read benchmark of a depth uses, written once.
const std::string &sourceFile(int bits) {
    // Indexed by bit depth, so 33 slots cover depths 0 to 32; an empty string means that depth's
    // file is not written yet.
    static std::string files[33];
    if (files[bits].empty()) {
        files[bits] = benchFile(bits, "source");
        // This runs before the timed loop of the first benchmark that asks for the depth, and the
        // temporary image is freed once the file is written.
        tessel::writeBmp(makeImage(bits).get(), files[bits].c_str());
    }
    return files[bits];
}

// The size comes from seeking to the end and reading the position back, so it counts the file
// headers as well as the pixels.
long fileBytes(const std::string &path) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    long n = std::ftell(f);
    std::fclose(f);
    return n;
}

void BM_bmpRead(benchmark::State &state) {
    const std::string &path = sourceFile(int(state.range(0)));
    for (auto _ : state) {
        tessel::DibPtr dib = tessel::readBmp(path.c_str());
        if (!dib) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(dib.get());
    }
    // Counting the whole file, headers included, gives the same byte figure BM_freadPlain reports,
    // so the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * fileBytes(path));
}

void BM_freadPlain(benchmark::State &state) {
    const std::string &path = sourceFile(int(state.range(0)));
    long n = fileBytes(path);
    for (auto _ : state) {
        std::FILE *f = std::fopen(path.c_str(), "rb");
        // A fresh buffer on each iteration puts an allocation into the plain read too, as readBmp
        // makes a new image on each call.
        void *buffer = std::malloc(std::size_t(n));
        if (std::fread(buffer, 1, std::size_t(n), f) != std::size_t(n)) state.SkipWithError("short read");
        std::fclose(f);
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
    }
    state.SetBytesProcessed(state.iterations() * n);
}

void BM_bmpWrite(benchmark::State &state) {
    int bits = int(state.range(0));
    tessel::DibPtr dib = makeImage(bits);
    // Each iteration overwrites the same file.
    std::string path = benchFile(bits, "write");
    for (auto _ : state)
        if (!tessel::writeBmp(dib.get(), path.c_str())) state.SkipWithError("write failed");
    // The size of the last file written; the file is deleted once it is measured.
    state.SetBytesProcessed(state.iterations() * fileBytes(path));
    std::remove(path.c_str());
}

void BM_fwritePlain(benchmark::State &state) {
    int bits = int(state.range(0));
    tessel::DibPtr dib = makeImage(bits);
    std::string path = benchFile(bits, "fwrite");
    // 14 file-header bytes plus the image block; for 24 bits the 4000-pixel rows are 12000 bytes
    // with no padding, so the pixels alone take 36,000,000 bytes.
    std::size_t n = 14 + std::size_t(dib->headerBytes) + dib->imageBytes;
    std::uint8_t *bytes = static_cast<std::uint8_t *>(std::malloc(n));
    // The 14 leading bytes stay zero: only the byte count matters for a raw write, not a valid
    // file header.
    std::memset(bytes, 0, 14);
    // Copies the header and pixels as one run starting at block.
    std::memcpy(bytes + 14, dib->block, n - 14);
    for (auto _ : state) {
        std::FILE *f = std::fopen(path.c_str(), "wb");
        if (std::fwrite(bytes, 1, n, f) != n) state.SkipWithError("short write");
        std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(n));
    std::free(bytes);
    std::remove(path.c_str());
}

// Real time is used because file access mostly waits rather than using the CPU; the arguments are
// the bit depths.
BENCHMARK(BM_bmpRead)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_freadPlain)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_bmpWrite)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_fwritePlain)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The source files live as long as the process.
struct RemoveSources {
    // The static object is destroyed at process exit, after every benchmark, and removes the files
    // of the only two depths registered above.
    ~RemoveSources() {
        for (int bits : {8, 24}) std::remove(benchFile(bits, "source").c_str());
    }
} removeSources;

} // namespace

// Bounded cost for small inputs: no file of at most 4 KB may make a reader grow the process's
// resident memory by more than 64 MB or spend more than a second of CPU, whatever size it
// claims. Each crafted bomb is loaded through the export a script would use (and through
// ts_ToDIB), in a child process that measures its own peak memory and CPU time around the call.
//
// The memory figure is checked where it means what it says: in the release build. Under
// AddressSanitizer every byte the library touches also touches shadow memory and the allocator
// keeps freed blocks in quarantine, so the figure measures the sanitizer; there only the CPU
// bound is checked, scaled by what the build costs (build_cost.h). It is a bound, not a speed
// test: the bombs that once broke it cost tens of seconds, the worst of them now under 0.1 s.
//
// Left out on purpose: a JPEG that declares a large picture and stops after its first scan.
// libjpeg's default warning handling, which the JPEG reader keeps, completes such a file with
// grey and delivers every scanline, so its cost follows the size it declares.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "build_cost.h"
#include "testhost.h"

using namespace testhost;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t MaxInputBytes = 4096;
constexpr long MaxGrowthKb = 64 * 1024;
constexpr double MaxCpuSeconds = 1.0 * testsupport::BuildCostFactor; // 1 s in the release build
constexpr bool MemoryFigureMeaningful = !testsupport::SanitizedBuild;

// Under an emulator (a cross build's tests) every instruction costs many of the machine's, so a
// CPU bound set for the processor itself says nothing; the memory bound still holds.
#ifdef TESSEL_EMULATED
constexpr bool CpuFigureMeaningful = false;
#else
constexpr bool CpuFigureMeaningful = true;
#endif

// ---- measuring ----------------------------------------------------------------------------

struct Cost {
    long growthKb = -1;
    double cpuSeconds = -1;
    bool made = false; // what the work said: an image was made
};

long statusKb(const char *field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return -1;
}

// Runs work in a child process: its peak resident memory over what it had at the start (the
// peak is reset there), the CPU time it spent, and its result.
Cost measure(const std::function<bool()> &work) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (std::FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f); // resets the peak to the current figure
            std::fclose(f);
        }
        long start = statusKb("VmHWM:");
        double cpu = testsupport::processCpuSeconds();
        bool made = work();
        Cost c{statusKb("VmHWM:") - start, testsupport::processCpuSeconds() - cpu, made};
        ssize_t written = write(fds[1], &c, sizeof c);
        _exit(written == ssize_t(sizeof c) ? 0 : 1);
    }
    close(fds[1]);
    Cost c;
    ssize_t got = read(fds[0], &c, sizeof c);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != ssize_t(sizeof c) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return c;
}

// ---- little-endian and big-endian writers --------------------------------------------------

void put16(Bytes &b, std::uint32_t v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
void put32(Bytes &b, std::uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }
void put32be(Bytes &b, std::uint32_t v) {
    b.insert(b.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
}

// ---- BMP -----------------------------------------------------------------------------------

Bytes bmpHeader(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t compression,
                std::uint32_t imageBytes, std::uint32_t colours) {
    Bytes b{'B', 'M'};
    put32(b, 0), put32(b, 0), put32(b, 14 + 40 + 4 * colours);
    put32(b, 40), put32(b, std::uint32_t(width)), put32(b, std::uint32_t(height));
    put16(b, 1), put16(b, bits), put32(b, compression), put32(b, imageBytes);
    put32(b, 0), put32(b, 0), put32(b, colours), put32(b, 0);
    for (std::uint32_t i = 0; i < colours; ++i) put32(b, i * 0x010101);
    return b;
}

// A 24-bit picture just under the DIB limit whose file ends after a few rows.
Bytes bmpEndsEarly() {
    Bytes b = bmpHeader(16384, 21000, 24, 0, 0, 0);
    b.resize(MaxInputBytes, 0x5A);
    return b;
}

// An RLE8 picture just under the limit: rows skipped by end-of-line codes, runs far apart.
Bytes bmpRleSparse() {
    Bytes stream;
    for (int i = 0; i < 300; ++i) stream.insert(stream.end(), {0, 0});                        // end of line
    for (int i = 0; i < 250; ++i) stream.insert(stream.end(), {0, 2, 250, 40, 200, 7, 0, 0}); // delta, run, end of line
    stream.insert(stream.end(), {0, 1});
    Bytes b = bmpHeader(65520, 16000, 8, 1, std::uint32_t(stream.size()), 256);
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

// ---- GIF -----------------------------------------------------------------------------------

Bytes gifHead(std::uint16_t width, std::uint16_t height, int colourBits) {
    Bytes b{'G', 'I', 'F', '8', '9', 'a'};
    put16(b, width), put16(b, height);
    b.insert(b.end(), {std::uint8_t(0x80 | (colourBits - 1)), 0, 0});
    for (int i = 0; i < (1 << colourBits); ++i) b.insert(b.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
    b.push_back(0x2C);
    put16(b, 0), put16(b, 0), put16(b, width), put16(b, height);
    b.push_back(0);
    return b;
}

// 65535 x 11519 pixels at 1 bit whose image data stops at once.
Bytes gifDataStops() {
    Bytes b = gifHead(65535, 11519, 1);
    b.push_back(2); // minimum code size, then nothing
    return b;
}

// The same picture whose data is a clear code and an end code: a valid, empty image.
Bytes gifEmptyStream() {
    Bytes b = gifHead(65535, 11519, 1);
    b.insert(b.end(), {2, 1, 0x2C, 0, 0x3B}); // codes 4 (clear) and 5 (end) at 3 bits
    return b;
}

// Codes of an LZW stream that expands as far as LZW can: each code names the string just made
// (the previous one plus its first index), so the strings grow by one index per code.
Bytes lzwLongestStrings(int minCodeSize, std::size_t maxBytes) {
    const unsigned clear = 1u << minCodeSize, firstFree = clear + 2;
    Bytes data;
    std::uint32_t acc = 0;
    unsigned accBits = 0, codeSize = unsigned(minCodeSize) + 1, next = firstFree;
    auto emit = [&](unsigned code) {
        acc |= code << accBits;
        accBits += codeSize;
        while (accBits >= 8) {
            data.push_back(std::uint8_t(acc));
            acc >>= 8;
            accBits -= 8;
        }
    };
    emit(clear);
    emit(0);
    while (data.size() + 2 < maxBytes) {
        emit(next < 4096 ? next : 4095);
        if (next < 4096) ++next;
        if (next == (1u << codeSize) && codeSize < 12) ++codeSize;
    }
    if (accBits) data.push_back(std::uint8_t(acc));
    Bytes blocks;
    for (std::size_t at = 0; at < data.size(); at += 255) {
        std::size_t n = std::min<std::size_t>(255, data.size() - at);
        blocks.push_back(std::uint8_t(n));
        blocks.insert(blocks.end(), data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + n));
    }
    blocks.push_back(0);
    return blocks;
}

// A large picture whose data expands to millions of pixels before it ends.
Bytes gifExpandingStream() {
    Bytes b = gifHead(65535, 11519, 8);
    b.push_back(8);
    Bytes blocks = lzwLongestStrings(8, MaxInputBytes - b.size() - 20);
    b.insert(b.end(), blocks.begin(), blocks.end());
    b.push_back(0x3B);
    return b;
}

// ---- JPEG ----------------------------------------------------------------------------------

// A small baseline JPEG made with libjpeg, for headers to patch.
Bytes smallJpeg(bool progressive) {
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = 16, c.image_height = 16, c.input_components = 3, c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(16 * 3, 100);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes b(out, out + size);
    std::free(out);
    return b;
}

// Sets the frame size in the first SOF marker.
void patchJpegSize(Bytes &b, std::uint16_t width, std::uint16_t height) {
    for (std::size_t i = 2; i + 9 < b.size(); ++i)
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
            b[i + 5] = std::uint8_t(height >> 8), b[i + 6] = std::uint8_t(height);
            b[i + 7] = std::uint8_t(width >> 8), b[i + 8] = std::uint8_t(width);
            return;
        }
}

// A frame larger than any DIB may be.
Bytes jpegBeyondLimit() {
    Bytes b = smallJpeg(false);
    patchJpegSize(b, 65500, 65500);
    return b;
}

// A progressive file of the usual scans, and then hundreds of empty ones.
Bytes jpegManyScans() {
    Bytes b = smallJpeg(true);
    patchJpegSize(b, 1000, 1000);
    b.erase(b.end() - 2, b.end()); // drop EOI
    const Bytes sos{0xFF, 0xDA, 0, 8, 1, 1, 0, 1, 1, 0x00};
    while (b.size() + sos.size() + 2 <= MaxInputBytes) b.insert(b.end(), sos.begin(), sos.end());
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

// ---- PNG -----------------------------------------------------------------------------------

void chunk(Bytes &b, const char *type, const Bytes &data) {
    put32be(b, std::uint32_t(data.size()));
    std::size_t start = b.size();
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), data.begin(), data.end());
    put32be(b, std::uint32_t(crc32(0, b.data() + start, uInt(b.size() - start))));
}

Bytes deflated(std::size_t zeros) {
    Bytes raw(zeros, 0);
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9);
    out.resize(size);
    return out;
}

// IHDR, an optional palette, and image data that inflates to `zeros` zero bytes (then ends).
Bytes png(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colourType,
          std::uint8_t interlace, std::size_t zeros) {
    Bytes b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    put32be(ihdr, width), put32be(ihdr, height);
    ihdr.insert(ihdr.end(), {depth, colourType, 0, 0, interlace});
    chunk(b, "IHDR", ihdr);
    if (colourType == 3) chunk(b, "PLTE", Bytes(3 * 256, 0x40));
    chunk(b, "IDAT", deflated(zeros));
    chunk(b, "IEND", {});
    return b;
}

// 8-bit palette rows of 4093 pixels (so every 4096-byte row has a tail) on 262000 rows.
Bytes pngRowTails() { return png(4093, 262000, 8, 3, 0, 2'500'000); }
Bytes pngInterlacedRowTails() { return png(4093, 262000, 8, 3, 1, 2'500'000); }
// 8-bit RGBA rows, as the alpha reader takes them, for a picture just under the limit.
Bytes pngAlphaLarge() { return png(16000, 16000, 8, 6, 0, 2'500'000); }
// A chunk before the image data that claims nearly 2 GB.
Bytes pngHugeChunk() {
    Bytes b = png(100, 100, 8, 2, 0, 100);
    Bytes big;
    put32be(big, 0x7FFFFFF0);
    big.insert(big.end(), {'t', 'R', 'N', 'S', 0, 0, 0, 0});
    b.insert(b.begin() + 33, big.begin(), big.end());
    return b;
}

// ---- the table -----------------------------------------------------------------------------

struct Bomb {
    const char *name;
    Bytes (*make)();
    const char *reader; // the export that reads it
    bool loads;         // whether it is a valid picture (else the reader refuses it)
};

void PrintTo(const Bomb &b, std::ostream *os) { *os << b.name; }

const Bomb Bombs[] = {
    {"bmp_ends_early", bmpEndsEarly, "ts_BMPtoDIB", true},
    {"bmp_rle_sparse", bmpRleSparse, "ts_BMPtoDIB", true},
    {"gif_data_stops", gifDataStops, "ts_GIFtoDIB", false},
    {"gif_empty_stream", gifEmptyStream, "ts_GIFtoDIB", true},
    {"gif_expanding_stream", gifExpandingStream, "ts_GIFtoDIB", true},
    {"jpeg_beyond_limit", jpegBeyondLimit, "ts_JPGtoDIB", false},
    {"jpeg_many_scans", jpegManyScans, "ts_JPGtoDIB", true},
    {"png_row_tails", pngRowTails, "ts_PNGtoDIB", false},
    {"png_interlaced_row_tails", pngInterlacedRowTails, "ts_PNGtoDIB", false},
    {"png_alpha_large", pngAlphaLarge, "ts_PNGAtoDIB", false},
    {"png_huge_chunk", pngHugeChunk, "ts_PNGtoDIB", false},
};

void expectWithinBounds(const Cost &c) {
    ASSERT_GE(c.cpuSeconds, 0) << "the measuring child failed";
    testing::Test::RecordProperty("growth_kb", std::to_string(c.growthKb));
    testing::Test::RecordProperty("cpu_ms", std::to_string(int(c.cpuSeconds * 1000)));
    if (CpuFigureMeaningful) {
        EXPECT_LE(c.cpuSeconds, MaxCpuSeconds);
    }
    if (MemoryFigureMeaningful) {
        EXPECT_LE(c.growthKb, MaxGrowthKb);
    }
}

std::string writeBomb(const std::string &name, const Bytes &b) {
    std::string path = scratchDir("bombs-" + name) + "/bomb";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
    return path;
}

// Loads a file through an export (file name, result variable); the new handle or 0.
std::int32_t load(TestHost &t, const char *exportName, const std::string &path) {
    Variable &result = t.intArray(1);
    t.call(exportName, {string(path), variable(result)});
    return TestHost::intAt(result, 0);
}

class SmallInputCost : public testing::TestWithParam<Bomb> {
protected:
    void SetUp() override {
        Bytes bytes = GetParam().make();
        ASSERT_LE(bytes.size(), MaxInputBytes);
        path = writeBomb(GetParam().name, bytes);
    }

    // Loads the bomb through an export and frees what it made. A file ts_ToDIB does not
    // recognise is refused by detection, before any reader.
    void expectBounded(const char *exportName, bool detected = true) {
        TestHost t;
        SCOPED_TRACE(exportName);
        Cost c = measure([&] {
            std::int32_t handle = load(t, exportName, path);
            t.deleteImage(handle);
            return handle != 0;
        });
        expectWithinBounds(c);
        EXPECT_EQ(c.made, GetParam().loads && detected);
    }

    std::string path;
};

TEST_P(SmallInputCost, ThroughItsReader) { expectBounded(GetParam().reader); }

// A GIF is recognised only when it ends with its trailer.
TEST_P(SmallInputCost, ThroughTheGenericLoader) {
    expectBounded("ts_ToDIB", std::string(GetParam().name) != "gif_data_stops");
}

// Run-length images are expanded by the operations that read pixels; the expansion of a sparse
// stream must cost no more than the stream.
TEST(SmallInputCostRle, ExpansionOfASparseStream) {
    TestHost t;
    std::string path = writeBomb("rle-expand", bmpRleSparse());
    Cost c = measure([&] {
        std::int32_t handle = load(t, "ts_BMPtoDIB", path);
        bool expanded = handle && t.call("ts_RLEtoDIB", {integer(handle)}) == 0;
        t.deleteImage(handle);
        return expanded;
    });
    expectWithinBounds(c);
    EXPECT_TRUE(c.made) << "the stream did not expand";
}

// The information query reads headers only, whatever they claim.
TEST(SmallInputCostPngInfo, HugeClaimsCostNothing) {
    TestHost t;
    for (Bytes (*make)() : {pngRowTails, pngAlphaLarge, pngHugeChunk}) {
        std::string path = writeBomb("png-info", make());
        expectWithinBounds(measure([&] {
            Variable &info = t.intArray(16), &header = t.intArray(9), &palette = t.intArray(256);
            return t.call("ts_InfoPNG", {string(path), variable(info), variable(header), variable(palette)}) == 0;
        }));
    }
}

INSTANTIATE_TEST_SUITE_P(Bombs, SmallInputCost, testing::ValuesIn(Bombs),
                         [](const testing::TestParamInfo<Bomb> &info) { return std::string(info.param.name); });

} // namespace

// GIF image data: the encoder's streams framed in sub-blocks (identical to the reference, read
// back by giflib and Pillow), and sub-blocks read back into rows of every depth and order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "codecs/gif_io.h"
#include "codecs/gif_lzw.h"
#include "codecs/gif_rows.h"
#include "core/error.h"
#include "gif_lzw_reference.h"
#include "gif_lzw_support.h"
#include "testdata.h"

using namespace giftest;
using namespace lzwtest;

namespace {

// Reads codes with the widths a GIF decoder uses; reports the highest code it assigned.
struct CodeTrace {
    // The codes in the order they were read, each with its bit width in widths at the same index.
    std::vector<unsigned> codes;
    std::vector<unsigned> widths;
    unsigned highestAssigned = 0;
};

// Codes are read least significant bit first. With m = 2, the clear code is 4, the end code is 5,
// the first free code is 6, and codes are 3 bits wide until the next free code reaches 8.
CodeTrace traceCodes(const Bytes &stream, int m) {
    Bytes data = subBlockData(stream);
    CodeTrace t;
    const unsigned clear = 1u << m, end = clear + 1, firstFree = clear + 2;
    unsigned size = unsigned(m) + 1, next = firstFree;
    bool havePrevious = false;
    std::size_t bit = 0;
    // The loop stops when fewer bits remain than one code needs, so the final byte's padding bits
    // are never read as a code.
    while (bit + size <= data.size() * 8) {
        unsigned code = 0;
        for (unsigned b = 0; b < size; ++b, ++bit) code |= unsigned(bitAt(data, bit)) << b;
        t.codes.push_back(code);
        t.widths.push_back(size);
        if (code == end) break;
        if (code == clear) {
            size = unsigned(m) + 1;
            next = firstFree;
            havePrevious = false;
            continue;
        }
        // The first code after a clear has nothing to extend, so it assigns no entry; past 4095
        // nothing more is assigned.
        if (havePrevious && next < 4096) t.highestAssigned = std::max(t.highestAssigned, next++);
        havePrevious = true;
        // Width grows once the next free code no longer fits in the current width, and never
        // beyond 12 bits.
        if (next == (1u << size) && size < 12) ++size;
    }
    return t;
}

struct EncodeCase {
    Kind kind;
    std::int32_t width, height;
    int m;
    // compress false asks for a stream of literals only; dictionary caps the number of codes the
    // encoder uses.
    bool interlaced, compress;
    std::int32_t dictionary;
};

std::string describe(const EncodeCase &c) {
    return std::string(kindName(c.kind)) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
           " m=" + std::to_string(c.m) + (c.interlaced ? " interlaced" : "") +
           (c.compress ? " dict=" + std::to_string(c.dictionary) : " literal");
}

// 5 kinds x 7 code sizes x 6 dictionary sizes give 210 compressed cases, with widths taken in turn
// from the nine listed and interlacing on every other case. These are followed by 35 literal cases
// and 4 edge cases.
std::vector<EncodeCase> encodeCases() {
    const Kind kinds[] = {Kind::Random, Kind::Flat, Kind::Stripes, Kind::Gradient, Kind::Dithered};
    const std::int32_t widths[] = {1, 2, 3, 7, 64, 255, 256, 333, 700};
    const std::int32_t dictionaries[] = {4095, 4096, 512, 5, 300, 1000};
    std::vector<EncodeCase> cases;
    int n = 0;
    for (Kind kind : kinds)
        for (int m = 2; m <= 8; ++m)
            for (std::int32_t dictionary : dictionaries) {
                std::int32_t w = widths[n % 9];
                // This keeps each picture near 9000 pixels (Random) or 24000 (others): at w = 7,
                // Random gives 9000 / 7 = 1285 rows.
                std::int32_t h = std::max<std::int32_t>(1, (kind == Kind::Random ? 9000 : 24000) / w);
                if (w == 1) h = 3000;
                cases.push_back({kind, w, h, m, n % 2 == 1, true, dictionary});
                ++n;
            }
    for (Kind kind : kinds)
        for (int m = 2; m <= 8; ++m) cases.push_back({kind, widths[m], 37, m, m % 2 == 0, false, 4095});
    cases.push_back({Kind::Random, 700, 60, 8, false, true, 4095});  // several resets at 12 bits
    cases.push_back({Kind::Random, 700, 60, 8, true, true, 4096});   // code 4095 in use
    cases.push_back({Kind::Random, 640, 200, 2, false, true, 4095}); // m = 2 fills the dictionary too
    cases.push_back({Kind::Flat, 1, 1, 2, false, true, 4095});
    return cases;
}

TEST(GifLzwEncode, StreamIsIdenticalToTheSortedDictionaryReference) {
    for (const EncodeCase &c : encodeCases()) {
        SCOPED_TRACE(describe(c));
        Picture p = makePicture(c.kind, c.width, c.height, c.m, std::uint32_t(c.width * 31 + c.m));
        Bytes block = dibBlock(p);
        Bytes ours = encodeStream(p, c.m, c.interlaced, c.compress, c.dictionary);
        // The reference encodes the same DIB block, so the two streams must match byte for byte.
        Bytes reference = gifref::encode(block.data(), c.width, c.height, c.m, c.interlaced, c.compress, c.dictionary);
        ASSERT_EQ(ours.size(), reference.size());
        ASSERT_TRUE(ours == reference);
        bool framedWell = false;
        // The second argument reports whether the framing matched the stated rule.
        subBlockData(ours, &framedWell);
        EXPECT_TRUE(framedWell) << "sub-blocks of 255 bytes, one shorter last one, then the terminator";
    }
}

TEST(GifLzwEncode, OnePixelIsClearIndexEnd) {
    Picture p{1, 1, {1}};
    // 4 + (1 << 3) + (5 << 6) = 332 = 0x14C, giving data bytes 0x4C, 0x01 in a sub-block of 2,
    // then the terminator 0.
    EXPECT_EQ(encodeStream(p, 2), (Bytes{0x02, 0x4C, 0x01, 0x00})); // 3-bit codes 4, 1, 5
    Picture zeros{4, 1, {0, 0, 0, 0}};
    // The second 0 assigns code 7, so the next free code is 8 and the end code 5 is read as 4
    // bits: 4 + (6 << 6) + (5 << 12) = 0x5184.
    EXPECT_EQ(encodeStream(zeros, 2), (Bytes{0x02, 0x84, 0x51, 0x00})); // 4, 0, 6, 0, 5
    Picture empty{0, 0, {}};
    // 4 + (5 << 3) = 44 = 0x2C, which fits in a single data byte.
    EXPECT_EQ(encodeStream(empty, 2), (Bytes{0x01, 0x2C, 0x00})); // clear, end
}

TEST(GifLzwEncode, LiteralOnlyPatternNeverWidens) {
    Picture p = makePicture(Kind::Random, 50, 3, 2);
    CodeTrace t = traceCodes(encodeStream(p, 2, false, false), 2);
    // A clear follows the first index and then every further pair. After each clear the decoder
    // assigns at most code 6, never reaching 8, so the width stays at 3 bits.
    std::vector<unsigned> expect = {4, p.rows[0]};
    for (std::size_t i = 1; i < p.rows.size(); ++i) {
        if (i % 2 == 1) expect.push_back(4);
        expect.push_back(p.rows[i]);
    }
    expect.push_back(5);
    EXPECT_EQ(t.codes, expect);
    for (int m = 2; m <= 8; ++m) {
        Picture q = makePicture(Kind::Random, 300, 40, m);
        CodeTrace u = traceCodes(encodeStream(q, m, false, false), m);
        // For every m, each code of a literal-only stream is m + 1 bits wide.
        for (unsigned w : u.widths) ASSERT_EQ(w, unsigned(m + 1)) << "m=" << m;
    }
}

TEST(GifLzwEncode, DictionarySizeBoundsTheHighestCode) {
    Picture p = makePicture(Kind::Random, 500, 100, 8);
    // The default of 4095 codes stops at 4094; allowing 4096 lets code 4095 be assigned.
    EXPECT_EQ(traceCodes(encodeStream(p, 8), 8).highestAssigned, 4094u);
    EXPECT_EQ(traceCodes(encodeStream(p, 8, false, true, 4096), 8).highestAssigned, 4095u);
    // 512 codes with m = 8: the reset comes exactly when a decoder widens to 10 bits, so the
    // clear code must be 10 bits wide.
    CodeTrace small = traceCodes(encodeStream(p, 8, false, true, 512), 8);
    EXPECT_EQ(small.highestAssigned, 511u);
    bool sawWideClear = false;
    for (std::size_t i = 0; i < small.codes.size(); ++i) {
        // No code may be wider than 10 bits while the dictionary is capped at 512 entries.
        ASSERT_LE(small.widths[i], 10u);
        if (small.codes[i] == 256 && small.widths[i] == 10) sawWideClear = true;
    }
    EXPECT_TRUE(sawWideClear);
}

TEST(GifLzwEncode, DataEndingOnASubBlockBoundaryHasNoEmptySubBlock) {
    int found = 0;
    for (std::int32_t n = 200; n < 260; ++n) {
        Picture p = makePicture(Kind::Random, n, 1, 8, std::uint32_t(n));
        Bytes s = encodeStream(p, 8, false, false);
        // 257 bytes are one length byte, 255 data bytes and the terminator, so no empty sub-block
        // sits in between.
        if (s.size() == 257) { // 255 data bytes exactly
            ++found;
            EXPECT_EQ(s[0], 255);
            EXPECT_EQ(s[256], 0);
        }
    }
    EXPECT_GT(found, 0);
}

TEST(GifLzwEncode, IndicesAboveTheCodeSizeAreMasked) {
    Picture p = makePicture(Kind::Random, 40, 40, 8);
    Picture masked = p;
    // For m = 2 only the low two bits of an index count.
    for (auto &v : masked.rows) v &= 3;
    EXPECT_EQ(encodeStream(p, 2), encodeStream(masked, 2));
}

TEST(GifLzwEncode, RejectsCodeSizesItCannotWrite) {
    Picture p{1, 1, {0}};
    Bytes block = dibBlock(p);
    // Each of these code sizes must fail before encoding and set this error code.
    for (int m : {-1, 0, 1, 9, 12}) {
        tessel::clearError();
        bool ok = true;
        captureFile(
            [&](std::FILE *f) { return ok = tessel::writeGifPixels(block.data(), 1, 1, m, f, false, true, 4095); });
        EXPECT_FALSE(ok) << m;
        EXPECT_EQ(tessel::lastError(), 0x20001) << m;
    }
}

TEST(GifLzwEncode, WriteFailureIsReported) {
    Picture p = makePicture(Kind::Random, 100, 100, 8);
    Bytes block = dibBlock(p);
    std::FILE *f = std::fopen("/dev/full", "wb");
    ASSERT_NE(f, nullptr);
    // Unbuffered, the write to /dev/full fails inside writeGifPixels, not later at fclose.
    std::setvbuf(f, nullptr, _IONBF, 0);
    tessel::clearError();
    EXPECT_FALSE(tessel::writeGifPixels(block.data(), 100, 100, 8, f, false, true, 4095));
    EXPECT_EQ(tessel::lastError(), 0x10003);
    std::fclose(f);
}

TEST(GifLzwDecode, CodesStraddlingSubBlocksOfAnySizeAreAssembled) {
    Picture p = makePicture(Kind::Dithered, 123, 45, 8);
    Bytes stream = encodeStream(p, 8);
    // The same data is split into sub-blocks of the listed sizes, so codes are cut at every kind
    // of boundary.
    for (auto chunks : std::vector<std::vector<std::size_t>>{{1}, {1, 2, 3}, {254, 1}, {7, 1, 255}, {2}}) {
        Decoded d = decode(reframe(stream, chunks), p.width, p.height, 8);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.indices, p.rows);
    }
}

TEST(GifLzwDecode, LargeImagesAndImagesThatClaimMoreThanTheStreamHolds) {
    for (bool interlaced : {false, true}) {
        Picture p = makePicture(Kind::Dithered, 1001, 301, 8);
        Decoded d = decode(encodeStream(p, 8, interlaced), p.width, p.height, 8, interlaced);
        ASSERT_TRUE(d.ok);
        EXPECT_TRUE(d.indices == p.rows) << interlaced;
    }
    // Four pixels of a 6000 x 5000 1-bit image: the rest is 0.
    Decoded d = decode(packCodes({{4, 3}, {1, 3}, {0, 3}, {1, 3}, {1, 4}, {5, 4}}), 6000, 5000, 2, false, 1, 0xFF);
    ASSERT_TRUE(d.ok);
    Bytes expect(std::size_t(6000) * 5000, 0);
    expect[0] = expect[2] = expect[3] = 1;
    EXPECT_TRUE(d.indices == expect);
}

TEST(GifLzwDecode, DrainsSubBlocksAfterTheEndCodeAndStopsAfterTheTerminator) {
    Bytes stream = packCodes({{4, 3}, {1, 3}, {5, 3}});
    // The terminator is removed so that data sub-blocks can follow the end code. The decoder must
    // skip them, stop after the 0 terminator, and leave 0x3B as the next byte.
    stream.pop_back();
    stream.insert(stream.end(), {3, 0xFF, 0xFF, 0xFF, 1, 0x00, 0, 0x3B});
    Decoded d = decode(stream, 1, 1, 2);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.indices, (Bytes{1}));
    EXPECT_EQ(d.nextByte, 0x3B);
    // Without an end code decoding ends at the terminator.
    Decoded e = decode(Bytes{1, 0x0C, 0, 0x3B}, 2, 1, 2); // clear, 1
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.indices, (Bytes{1, 0}));
    EXPECT_EQ(e.nextByte, 0x3B);
}

TEST(GifLzwDecode, DepthFollowsTheColourBits) {
    Picture p = makePicture(Kind::Stripes, 13, 5, 1);
    Bytes stream = encodeStream(p, 2);
    // Depth is 1 for 0 or 1 colour bits, 4 for 2 to 4, and 8 for 5 or more; the indices are the
    // same at every depth.
    const std::pair<unsigned, unsigned> rule[] = {{0, 1}, {1, 1}, {2, 4}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {24, 8}};
    for (auto [in, out] : rule) {
        Decoded d = decode(stream, 13, 5, 2, false, in);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.depth, out) << in;
        EXPECT_EQ(d.indices, p.rows) << in;
    }
}

TEST(GifLzwDecode, InterlacedRowsGoToTheirPlaces) {
    // Heights 1 to 20 cover every mix of the four interlace passes, including passes with no rows
    // at all.
    for (std::int32_t h = 1; h <= 20; ++h) {
        Picture p = makePicture(Kind::Random, 5, h, 8, std::uint32_t(h));
        Bytes stream = encodeStream(p, 8, true);
        Decoded d = decode(stream, 5, h, 8, true);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.indices, p.rows) << h;
        GiflibImage g = giflibDecode(wrapGif(stream, 5, h, 8, true));
        ASSERT_TRUE(g.ok);
        EXPECT_EQ(g.indices, p.rows) << "giflib, height " << h;
    }
}

TEST(GifLzwDecode, RunAcrossARowEndIsOneString) {
    Picture p{4, 2, Bytes(8, 1)};
    CodeTrace t = traceCodes(encodeStream(p, 2), 2);
    // Eight pixels of 1 across two rows of 4: codes 1, 6, 7, 6 cover 1 + 2 + 3 + 2 pixels, and the
    // 7 spans the end of the first row.
    EXPECT_EQ(t.codes, (std::vector<unsigned>{4, 1, 6, 7, 6, 5})); // 1 11 111 11
}

TEST(GifLzwDecode, ReadFailureLeavesThePixelsUntouched) {
    Picture p = makePicture(Kind::Random, 60, 60, 8);
    Bytes stream = encodeStream(p, 8);
    // The cuts are an empty stream, one byte, a partial stream, and one missing only its
    // terminator; every one must fail and leave the 0x5A fill alone.
    for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(100), stream.size() - 1}) {
        tessel::clearError();
        Decoded d = decode(Bytes(stream.begin(), stream.begin() + std::ptrdiff_t(cut)), 60, 60, 8, false, 8, 0x5A);
        EXPECT_FALSE(d.ok) << cut;
        EXPECT_EQ(tessel::lastError(), 0x10002) << cut;
        EXPECT_EQ(d.block, Bytes(d.block.size(), 0x5A)) << cut;
    }
}

// A short stream for a large unpadded 8-bit image is decoded in place; the rows it never reaches
// are fresh zero pages and must only be read (here they are read-only: a store would fault).
TEST(GifLzwDecode, ShortStreamForALargeImageStoresOnlyToTheRowsItFills) {
    constexpr std::int32_t Side = 4096; // one page per row
    const std::size_t size = std::size_t(Side) * Side;
    void *map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    auto *block = static_cast<std::uint8_t *>(map);
    // All but the first and last rows are read-only. The stream below decodes two pixels, which
    // land in the last row, so any store to a middle row faults.
    ASSERT_EQ(mprotect(block + Side, size - 2 * std::size_t(Side), PROT_READ), 0);
    // Clear, 1, 2 and end, all 9 bits wide.
    Bytes stream = packCodes({{256, 9}, {1, 9}, {2, 9}, {257, 9}});
    std::FILE *f = readFile(stream);
    unsigned depth = 8;
    EXPECT_TRUE(tessel::readGifPixels(block, Side, Side, &depth, 8, f, false));
    std::fclose(f);
    Bytes top(Side, 0);
    top[0] = 1;
    top[1] = 2;
    EXPECT_EQ(Bytes(block + size - Side, block + size), top);
    // The first row is writable but never reached, so it must stay zero.
    EXPECT_EQ(Bytes(block, block + Side), Bytes(Side, 0));
    munmap(map, size);
}

// A stream that cannot be read twice (a pipe) decodes as a seekable one, fails as one when cut
// short, and is left after the terminator.
TEST(GifLzwDecode, UnseekableStreamsDecodeAndFailAsSeekableOnes) {
    Picture p = makePicture(Kind::Dithered, 64, 40, 8);
    Bytes stream = encodeStream(p, 8);
    // 0x3B follows the terminator so the test can check where reading stopped.
    stream.push_back(0x3B);
    // The three cuts are the whole stream, the stream without its terminator and 0x3B, and the
    // first 100 bytes.
    for (std::size_t cut : {stream.size(), stream.size() - 2, std::size_t(100)}) {
        Bytes given(stream.begin(), stream.begin() + std::ptrdiff_t(cut));
        Decoded seekable = decode(given, p.width, p.height, 8, false, 8, 0x5A);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        // All of the data is written before reading starts and the write end is closed, so the
        // reader sees end of file after the last byte.
        ASSERT_EQ(write(ends[1], given.data(), given.size()), ssize_t(given.size())); // fits the pipe's buffer
        close(ends[1]);
        std::FILE *f = fdopen(ends[0], "rb");
        ASSERT_NE(f, nullptr);
        Bytes block(seekable.block.size(), 0x5A);
        unsigned depth = 8;
        bool ok = tessel::readGifPixels(block.data(), p.width, p.height, &depth, 8, f, false);
        // After a successful decode the next byte in the pipe must be the one just after the
        // terminator.
        int next = std::fgetc(f);
        std::fclose(f);
        EXPECT_EQ(ok, seekable.ok) << cut;
        EXPECT_EQ(block, seekable.block) << cut;
        if (ok) {
            EXPECT_EQ(next, 0x3B) << cut;
        }
    }
}

TEST(GifLzwEncode, GiflibAndPillowDecodeOurStreams) {
    std::string dir = testsupport::scratchDir("gif_lzw_interop");
    std::vector<std::string> files;
    std::vector<Picture> pictures;
    int n = 0;
    for (const EncodeCase &c : encodeCases()) {
        // Every literal case is kept, but only every third compressed case, to limit the files
        // Pillow has to read.
        if (n++ % 3 != 0 && c.compress) continue;
        Picture p = makePicture(c.kind, c.width, c.height, c.m, std::uint32_t(n));
        Bytes gif =
            wrapGif(encodeStream(p, c.m, c.interlaced, c.compress, c.dictionary), p.width, p.height, c.m, c.interlaced);
        GiflibImage g = giflibDecode(gif);
        ASSERT_TRUE(g.ok) << describe(c);
        EXPECT_TRUE(g.indices == p.rows) << "giflib: " << describe(c);
        files.push_back(dir + "/" + std::to_string(n) + ".gif");
        writeBytes(files.back(), gif);
        pictures.push_back(p);
    }
    // The giflib checks above have already run when Pillow is missing; only the Pillow part is
    // skipped.
    if (!havePillow()) GTEST_SKIP() << "python3 with Pillow is not available";
    // Pillow's indices for each file are read from a .pil file beside it.
    ASSERT_TRUE(pillowDecode(files));
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_TRUE(readBytes(files[i] + ".pil") == pictures[i].rows) << "Pillow: " << files[i];
}

} // namespace

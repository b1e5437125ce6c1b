/*
 * Checks the GIF LZW codec against independent code: a bitwise copy and a row packer against
 * bit-by-bit models, the reference encoder's sorted insertion, and the library encoder byte for
 * byte against that reference encoder. Pictures from makePicture become DIB blocks; encodeStream
 * writes them as framed image data, and decode reads image data back into top-down indices.
 * traceCodes re-reads the code widths of a stream on its own terms, and packBits with frame builds
 * code streams by hand for the decoder tables. Further tests cover the raw encoder and decoder
 * with sinks and caller buffers, failing reads, writes and allocations, pipes, and decoding by
 * giflib and Pillow.
 */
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
#include "core/alloc.h"
#include "core/error.h"
#include "gif_lzw_reference.h"
#include "gif_test_support.h"
#include "testdata.h"

using namespace giftest;

// The reference encoder and the library must agree on the default dictionary size, or the
// comparison cases using the default would not compare like with like.
static_assert(gifref::DefaultDictionarySize == tessel::GifDefaultDictionarySize);

namespace {

// The library's image data for a picture.
inline Bytes encodeStream(const Picture &p, int m, bool interlaced = false, bool compress = true,
                          std::int32_t dictionary = tessel::GifDefaultDictionarySize) {
    // The flag handed to captureFile is checked so that a failed write becomes a test failure; the
    // captured bytes are returned either way.
    Bytes block = dibBlock(p);
    bool ok = false;
    Bytes out = captureFile(
        [&](std::FILE *f) {
            return tessel::writeGifPixels(block.data(), p.width, p.height, m, f, interlaced, compress, dictionary);
        },
        &ok);
    EXPECT_TRUE(ok);
    return out;
}

// ---- bit packing ---------------------------------------------------------------------------

bool bitAt(const Bytes &b, std::size_t i) { return (b[i >> 3] >> (i & 7)) & 1; }

// Random rounds of a 12-byte source and destination: offsets reach 2 bytes plus 19 bits and counts
// reach 36, so the last bit touched is below bit 72, well inside the 96 bits of each buffer.
TEST(CopyBits, MatchesBitByBitCopyAndKeepsOtherBits) {
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        Bytes src(12), dst(12);
        for (auto &v : src) v = std::uint8_t(rng());
        for (auto &v : dst) v = std::uint8_t(rng());
        std::size_t srcByte = rng() % 3, srcBit = rng() % 20, dstByte = rng() % 3, dstBit = rng() % 20;
        // Counts run from -3 to 36, so zero and negative counts are covered; for them the model
        // loop does nothing and the destination must stay as it was.
        std::int32_t count = std::int32_t(rng() % 40) - 3;
        Bytes expect = dst;
        std::size_t s = srcByte * 8 + srcBit, d = dstByte * 8 + dstBit;
        for (std::int32_t i = 0; i < count; ++i) {
            std::size_t bit = d + std::size_t(i);
            // The model clears the destination bit and ORs in the source bit, leaving every other
            // bit of the byte as it was.
            expect[bit >> 3] =
                std::uint8_t((expect[bit >> 3] & ~(1u << (bit & 7))) | (bitAt(src, s + std::size_t(i)) << (bit & 7)));
        }
        // The reference copyBits is given byte and bit offsets separately, with bit offsets above
        // 7, so it must carry them into the byte offset itself.
        gifref::copyBits(dst.data(), dstByte, dstBit, src.data(), srcByte, srcBit, count);
        ASSERT_EQ(dst, expect) << "round " << round << " count " << count;
    }
}

TEST(PackIndexRow, PlacesPixelsMostSignificantFirstAndKeepsOtherBits) {
    const Bytes index = {0, 0, 0, /* row 1: */ 0xFF, 0x12, 0x03};
    struct Case {
        unsigned depth;
        Bytes row1;
    } cases[] = {
        {1, {0xBF, 0xFF, 0xFF, 0xFF}}, // 1, 0, 1 into a row of ones: only bit 6 cleared
        {4, {0xF2, 0x3F, 0xFF, 0xFF}}, // F, 2, 3: high nibble first, the last low nibble kept
        {8, {0xFF, 0x12, 0x03, 0xFF}},
    };
    for (const Case &c : cases) {
        Bytes bits(8, 0xFF);
        // The destination is the second 4-byte row and the source is row 1 of the index bytes; the
        // indices are cut to the depth, so 0x12 gives 2 at depth 4 and 0 at depth 1.
        tessel::packIndexRow(bits.data() + 4, c.depth, index.data() + 3, 3);
        EXPECT_EQ(Bytes(bits.begin(), bits.begin() + 4), Bytes(4, 0xFF)) << "row 0 untouched, depth " << c.depth;
        EXPECT_EQ(Bytes(bits.begin() + 4, bits.end()), c.row1) << "depth " << c.depth;
    }
}

// ---- the reference dictionary --------------------------------------------------------------

std::vector<std::string> insertAll(const std::vector<std::string> &keys) {
    // Each key is inserted through gifref::insertSorted, which updates count itself; records has
    // room for every key, and count ends lower when duplicates are not added.
    std::vector<gifref::LzwString> records(keys.size());
    std::int32_t count = 0;
    for (const std::string &k : keys) {
        // The record points into the caller's string without copying it, so the records are only
        // good while keys lives; the loop below copies them out before returning.
        gifref::LzwString key{0, std::int32_t(k.size()), reinterpret_cast<const std::uint8_t *>(k.data())};
        gifref::insertSorted(&key, records.data(), &count, sizeof key, gifref::compareLzwStrings);
    }
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < count; ++i)
        out.emplace_back(reinterpret_cast<const char *>(records[std::size_t(i)].start),
                         std::size_t(records[std::size_t(i)].length));
    return out;
}

TEST(ReferenceInsertSorted, InsertsAtTheTrueSortedPosition) {
    // Stopping as soon as the range shrinks to one record would give [AA, DD, CC] and [AA, BB, EE, DD].
    EXPECT_EQ(insertAll({"AA", "CC", "DD"}), (std::vector<std::string>{"AA", "CC", "DD"}));
    EXPECT_EQ(insertAll({"AA", "BB", "DD", "EE"}), (std::vector<std::string>{"AA", "BB", "DD", "EE"}));
    // Order is by length first and then by bytes, and the second "B" adds no record, so six keys
    // give five records.
    EXPECT_EQ(insertAll({"B", "AAA", "C", "A", "BB", "B"}), (std::vector<std::string>{"A", "B", "C", "BB", "AAA"}));
    std::mt19937 rng(3);
    std::vector<std::string> keys, sorted;
    // Keys are 2 to 4 characters over a small alphabet, so the 500 keys hold many duplicates and
    // many keys of equal length.
    for (int i = 0; i < 500; ++i)
        keys.push_back(std::string(1 + rng() % 3, char('a' + rng() % 5)) + char('a' + rng() % 7));
    sorted = insertAll(keys);
    // Each neighbour pair must be strictly ordered, which also shows that no duplicate survived.
    for (std::size_t i = 1; i < sorted.size(); ++i)
        ASSERT_TRUE(sorted[i - 1].size() < sorted[i].size() ||
                    (sorted[i - 1].size() == sorted[i].size() && sorted[i - 1] < sorted[i]))
            << sorted[i - 1] << " before " << sorted[i];
}

// ---- an independent reader of code streams -------------------------------------------------

Bytes subBlockData(const Bytes &stream, bool *framedWell = nullptr) {
    // Concatenates the sub-block payloads up to the first zero length byte; a stream that ends
    // without a terminator simply stops the loop.
    Bytes data;
    std::size_t i = 0;
    bool well = true;
    std::vector<std::size_t> lengths;
    while (i < stream.size() && stream[i] != 0) {
        lengths.push_back(stream[i]);
        data.insert(data.end(), stream.begin() + std::ptrdiff_t(i) + 1,
                    stream.begin() + std::ptrdiff_t(i + 1 + stream[i]));
        i += 1 + stream[i];
    }
    // Framing is good only when the terminator is the last byte and every sub-block before the
    // last holds 255 bytes; for {0x02, 0x4C, 0x01, 0x00} the loop stops at i = 3 and 3 + 1 == 4.
    // An empty stream is not well framed.
    well = i + 1 == stream.size();
    for (std::size_t k = 0; k + 1 < lengths.size(); ++k) well = well && lengths[k] == 255;
    if (framedWell) *framedWell = well;
    return data;
}

// Reads codes with the widths a GIF decoder uses; reports the highest code it assigned.
struct CodeTrace {
    std::vector<unsigned> codes;
    std::vector<unsigned> widths;
    unsigned highestAssigned = 0;
};

// Widths start at m + 1 bits and the next free code at clear + 2, as in a GIF decoder; the trace
// depends only on the stream and on m, not on the codec's own reader.
CodeTrace traceCodes(const Bytes &stream, int m) {
    Bytes data = subBlockData(stream);
    CodeTrace t;
    const unsigned clear = 1u << m, end = clear + 1, firstFree = clear + 2;
    unsigned size = unsigned(m) + 1, next = firstFree;
    bool havePrevious = false;
    std::size_t bit = 0;
    // Reading stops when fewer than one code's width of bits remain, so the padding bits in the
    // last byte are not taken for a code.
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
        // The first code after a clear or at the start has no previous string and assigns nothing;
        // once next reaches 4096 the table is full and codes go on at 12 bits without assigning.
        if (havePrevious && next < 4096) t.highestAssigned = std::max(t.highestAssigned, next++);
        havePrevious = true;
        // Widening follows the assignment: with m = 2, next goes 6, 7, 8 and at 8 the width
        // becomes 4 bits; at 12 bits it stays 12 even when next reaches 4096.
        if (next == (1u << size) && size < 12) ++size;
    }
    return t;
}

// ---- encoder: streams identical to the reference -------------------------------------------

struct EncodeCase {
    Kind kind;
    std::int32_t width, height;
    int m;
    bool interlaced, compress;
    std::int32_t dictionary;
};

std::string describe(const EncodeCase &c) {
    return std::string(kindName(c.kind)) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
           " m=" + std::to_string(c.m) + (c.interlaced ? " interlaced" : "") +
           (c.compress ? " dict=" + std::to_string(c.dictionary) : " literal");
}

// The compressed cases cross five kinds, code sizes 2 to 8 and six dictionary sizes (210 cases),
// taking widths in turn from the list and interlacing every second case; the literal-only cases
// follow, then four single cases.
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
                // Heights keep the pixel count near 9000 for random pictures and 24000 for the
                // rest: width 7 gives 1285 random rows, width 700 gives 12 random rows or 34
                // others.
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
        Bytes reference = gifref::encode(block.data(), c.width, c.height, c.m, c.interlaced, c.compress, c.dictionary);
        // Sizes are compared first and the streams then through a single boolean, so a mismatch
        // does not print whole streams of many kilobytes.
        ASSERT_EQ(ours.size(), reference.size());
        ASSERT_TRUE(ours == reference);
        bool framedWell = false;
        subBlockData(ours, &framedWell);
        EXPECT_TRUE(framedWell) << "sub-blocks of 255 bytes, one shorter last one, then the terminator";
    }
}

TEST(GifLzwEncode, OnePixelIsClearIndexEnd) {
    Picture p{1, 1, {1}};
    // Packed least significant bit first, 3-bit codes 4, 1, 5 fill bits 2, 3, 6 and 8, giving 0x4C
    // and 0x01 behind the length byte 2. In the second stream codes 6 and 0 make the decoder
    // assign 7 and then widen, so the end code 5 is 4 bits wide.
    EXPECT_EQ(encodeStream(p, 2), (Bytes{0x02, 0x4C, 0x01, 0x00})); // 3-bit codes 4, 1, 5
    Picture zeros{4, 1, {0, 0, 0, 0}};
    EXPECT_EQ(encodeStream(zeros, 2), (Bytes{0x02, 0x84, 0x51, 0x00})); // 4, 0, 6, 0, 5
    Picture empty{0, 0, {}};
    EXPECT_EQ(encodeStream(empty, 2), (Bytes{0x01, 0x2C, 0x00})); // clear, end
}

// With m = 2 each clear comes before the next free code can reach 8, so the literal-only writer
// keeps every code 3 bits wide; expect gives r0 alone after the first clear, then groups of two
// literals, each group after a clear.
TEST(GifLzwEncode, LiteralOnlyPatternNeverWidens) {
    Picture p = makePicture(Kind::Random, 50, 3, 2);
    CodeTrace t = traceCodes(encodeStream(p, 2, false, false), 2);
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
        // Every literal-only stream, for any code size, must use only m + 1 bit codes.
        for (unsigned w : u.widths) ASSERT_EQ(w, unsigned(m + 1)) << "m=" << m;
    }
}

TEST(GifLzwEncode, DictionarySizeBoundsTheHighestCode) {
    Picture p = makePicture(Kind::Random, 500, 100, 8);
    // With the default dictionary of 4095 codes the highest assigned code is 4094; a dictionary of
    // 4096 lets code 4095 be assigned as well.
    EXPECT_EQ(traceCodes(encodeStream(p, 8), 8).highestAssigned, 4094u);
    EXPECT_EQ(traceCodes(encodeStream(p, 8, false, true, 4096), 8).highestAssigned, 4095u);
    // 512 codes with m = 8: the reset comes exactly when a decoder widens to 10 bits, so the
    // clear code must be 10 bits wide.
    CodeTrace small = traceCodes(encodeStream(p, 8, false, true, 512), 8);
    EXPECT_EQ(small.highestAssigned, 511u);
    bool sawWideClear = false;
    for (std::size_t i = 0; i < small.codes.size(); ++i) {
        ASSERT_LE(small.widths[i], 10u);
        if (small.codes[i] == 256 && small.widths[i] == 10) sawWideClear = true;
    }
    EXPECT_TRUE(sawWideClear);
}

// Widths 200 to 259 of one literal-only 8-bit row are tried until a stream is exactly 257 bytes:
// one length byte of 255, 255 data bytes, and the terminator at index 256 with no zero-length data
// sub-block before it. found shows that the case came up.
TEST(GifLzwEncode, DataEndingOnASubBlockBoundaryHasNoEmptySubBlock) {
    int found = 0;
    for (std::int32_t n = 200; n < 260; ++n) {
        Picture p = makePicture(Kind::Random, n, 1, 8, std::uint32_t(n));
        Bytes s = encodeStream(p, 8, false, false);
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
    for (auto &v : masked.rows) v &= 3;
    // Encoding an 8-bit picture with m = 2 must give the same stream as the picture cut to its low
    // 2 bits beforehand.
    EXPECT_EQ(encodeStream(p, 2), encodeStream(masked, 2));
}

TEST(GifLzwEncode, RejectsCodeSizesItCannotWrite) {
    Picture p{1, 1, {0}};
    Bytes block = dibBlock(p);
    for (int m : {-1, 0, 1, 9, 12}) {
        tessel::clearError();
        // ok starts true, so the test passes only if the writer actually ran and returned false.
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
    // Unbuffered, each write reaches /dev/full at once, so the failure shows inside writeGifPixels
    // and not only at fclose.
    std::setvbuf(f, nullptr, _IONBF, 0);
    tessel::clearError();
    EXPECT_FALSE(tessel::writeGifPixels(block.data(), 100, 100, 8, f, false, true, 4095));
    EXPECT_EQ(tessel::lastError(), 0x10003);
    std::fclose(f);
}

// ---- encoder: raw code streams to a byte sink ------------------------------------------------

bool appendTo(void *context, const std::uint8_t *bytes, std::size_t n) {
    // This sink never refuses, so encodeRaw can only fail through the encoder itself.
    static_cast<Bytes *>(context)->insert(static_cast<Bytes *>(context)->end(), bytes, bytes + n);
    return true;
}

// Encodes indices fed piece bytes at a time into a memory sink.
Bytes encodeRaw(const Bytes &indices, int m, std::size_t piece, bool compress = true) {
    // The sink gets the raw code stream without sub-block framing; the last piece is shorter when
    // piece does not divide the index count.
    Bytes out;
    tessel::LzwEncoderPtr e = tessel::lzwEncodeStart(m, compress, tessel::GifDefaultDictionarySize, {appendTo, &out});
    EXPECT_TRUE(e);
    if (!e) return out;
    for (std::size_t at = 0; at < indices.size(); at += piece)
        tessel::lzwEncodePut(e.get(), indices.data() + at, std::min(piece, indices.size() - at));
    EXPECT_TRUE(tessel::lzwEncodeFinish(e.get()));
    return out;
}

TEST(LzwEncode, PiecesOfAnySizeGiveTheStreamOfTheImageData) {
    for (bool compress : {true, false})
        for (int m : {2, 5, 8}) {
            Picture p = makePicture(Kind::Dithered, 321, 57, m, std::uint32_t(m));
            // The raw stream must equal the payload of the image data the file writer produces,
            // whichever piece size the indices are fed in.
            Bytes expect = subBlockData(encodeStream(p, m, false, compress));
            for (std::size_t piece : {std::size_t(1), std::size_t(7), p.rows.size()})
                EXPECT_TRUE(encodeRaw(p.rows, m, piece, compress) == expect) << "m=" << m << " piece " << piece;
        }
    // The same bytes as the one-pixel image data, minus the length byte and the terminator.
    EXPECT_EQ(encodeRaw({1}, 2, 1), (Bytes{0x4C, 0x01})); // 3-bit codes 4, 1, 5
    EXPECT_EQ(encodeRaw({}, 2, 1), (Bytes{0x2C}));        // clear, end
}

TEST(LzwEncode, SinkFailureIsReportedAndEndsWriting) {
    int calls = 0;
    // Refusing sink that counts its calls through the context pointer.
    auto refuse = [](void *context, const std::uint8_t *, std::size_t) {
        ++*static_cast<int *>(context);
        return false;
    };
    tessel::LzwEncoderPtr e = tessel::lzwEncodeStart(8, true, 4095, {refuse, &calls});
    ASSERT_TRUE(e);
    Picture p = makePicture(Kind::Random, 300, 300, 8);
    tessel::lzwEncodePut(e.get(), p.rows.data(), p.rows.size());
    tessel::lzwEncodePut(e.get(), p.rows.data(), p.rows.size());
    EXPECT_FALSE(tessel::lzwEncodeFinish(e.get()));
    // Two puts of 90000 indices and then the finish call reach the sink only once: after the first
    // refusal nothing more is written, and finishing reports the failure.
    EXPECT_EQ(calls, 1);
}

// ---- decoder --------------------------------------------------------------------------------

using Codes = std::vector<std::pair<unsigned, unsigned>>;

// Packs (code, width) pairs least significant bit first: a raw code stream.
Bytes packBits(const Codes &codes) {
    // Example: {{4, 3}, {1, 3}, {5, 3}} sets bits 2, 3, 6 and 8, giving {0x4C, 0x01}; a byte is
    // added only when a code's bits first reach it.
    Bytes data;
    std::size_t bit = 0;
    for (auto [code, width] : codes)
        for (unsigned b = 0; b < width; ++b, ++bit) {
            if (bit / 8 >= data.size()) data.push_back(0);
            data[bit / 8] |= std::uint8_t(((code >> b) & 1) << (bit % 8));
        }
    return data;
}

// Frames data in sub-blocks of the given lengths (cycled; 255 when none are given).
Bytes frame(const Bytes &data, std::vector<std::size_t> chunks = {255}) {
    // Lengths are taken in turn, with the last sub-block cut to what is left: chunks {1, 2, 3} on
    // 7 bytes give sub-blocks of 1, 2, 3 and 1. Empty data gives just the terminator.
    Bytes out;
    std::size_t pos = 0, k = 0;
    while (pos < data.size()) {
        std::size_t n = std::min(chunks[k++ % chunks.size()], data.size() - pos);
        out.push_back(std::uint8_t(n));
        out.insert(out.end(), data.begin() + std::ptrdiff_t(pos), data.begin() + std::ptrdiff_t(pos + n));
        pos += n;
    }
    out.push_back(0);
    return out;
}

// Hand-packed codes framed as regular image data in 255-byte sub-blocks.
Bytes packCodes(const Codes &codes) { return frame(packBits(codes)); }

// Re-frames a stream's data in sub-blocks of the given lengths (cycled).
Bytes reframe(const Bytes &stream, std::vector<std::size_t> chunks) { return frame(subBlockData(stream), chunks); }

struct Decoded {
    bool ok = false;
    unsigned depth = 0;
    Bytes indices; // top-down, width per row, unpacked from the DIB rows
    Bytes block;   // the pixel block as written
    int nextByte = EOF;
};

Decoded decode(const Bytes &stream, std::int32_t width, std::int32_t height, int m, bool interlaced = false,
               unsigned depthIn = 8, std::uint8_t fill = 0xA5) {
    // The block is filled with fill first, so bytes the reader never writes remain visible in
    // block.
    Decoded d;
    unsigned depth = tessel::gifDibDepth(depthIn);
    // DIB rows are padded to 4 bytes: a width of 13 at depth 4 is 52 bits, (52 + 31) >> 3 = 10,
    // rounded down to 8 bytes.
    std::uint32_t stride = ((depth * std::uint32_t(width) + 31) >> 3) & ~3u;
    d.block.assign(std::size_t(stride) * std::size_t(height), fill);
    // The requested depth goes in and readGifPixels writes the depth it used back, which
    // DepthFollowsTheColourBits checks.
    d.depth = depthIn;
    std::FILE *f = readFile(stream);
    d.ok = tessel::readGifPixels(d.block.data(), width, height, &d.depth, m, f, interlaced);
    // The byte after the image data shows where the reader left the stream: EOF when all of it was
    // read.
    d.nextByte = std::fgetc(f);
    std::fclose(f);
    // On failure no indices are unpacked; block is kept so tests can check it was left untouched.
    if (!d.ok) return d;
    for (std::int32_t y = 0; y < height; ++y) {
        // DIB rows run bottom-up, so picture row y is block row height - 1 - y.
        const std::uint8_t *row = &d.block[std::size_t(height - 1 - y) * stride];
        for (std::int32_t x = 0; x < width; ++x) {
            // At depth 4 the high nibble holds the left pixel; at depth 1 the most significant bit
            // comes first.
            unsigned v = depth == 8   ? row[x]
                         : depth == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                      : (row[x / 8] >> (7 - x % 8)) & 1;
            d.indices.push_back(std::uint8_t(v));
        }
    }
    return d;
}

// ---- decoder: raw code streams --------------------------------------------------------------

// A raw code stream, the most indices it may give, and the indices it gives. Each is decoded
// whole and one byte at a time, and read as image data of limit x 1 pixels in sub-blocks, where
// the pixels not produced are 0, the call succeeds and every sub-block is read.
struct DecodeCase {
    const char *what;
    int m;
    Codes codes;
    std::size_t limit;
    Bytes expect;
};

// gtest prints each failing parameter as its description and code size instead of dumping its
// bytes.
void PrintTo(const DecodeCase &c, std::ostream *os) { *os << c.what << " m=" << c.m; }

// Literal 1s after a clear: every code but the first adds an entry, widening as it goes; 4090
// entries fill the table, 110 more literals add none, and the table decodes on until a clear.
DecodeCase fullTable() {
    // The clear is 3 bits wide and the first literal assigns nothing; limit is set at the end to
    // exactly the indices expected.
    DecodeCase c{"full table decodes on without new entries until a clear", 2, {{4, 3}}, 0, {}};
    unsigned size = 3, next = 6;
    for (int i = 0; i < 4200; ++i) {
        c.codes.push_back({unsigned(i % 4), size});
        c.expect.push_back(std::uint8_t(i % 4));
        // Mirrors the decoder: the first literal assigns no entry, and assigning stops once the
        // next free code reaches 4096.
        if (i > 0 && next < 4096) ++next;
        // Width 3 lasts until next reaches 8 after the third literal; it reaches 12 bits when next
        // reaches 2048 and stays there.
        if (next == (1u << size) && size < 12) ++size;
    }
    c.codes.push_back({6, 12}); // still the first entry: "0 1"
    c.expect.insert(c.expect.end(), {0, 1});
    // The clear at 12 bits resets the width, so the literal 2 and the end code that follow are 3
    // bits wide again.
    c.codes.insert(c.codes.end(), {{4, 12}, {2, 3}, {5, 3}});
    c.expect.push_back(2);
    c.limit = c.expect.size();
    return c;
}

std::vector<DecodeCase> decodeCases() {
    // In the first case 2 assigns 6 = "1 2" and 6 assigns 7 = "2 1", so next reaches 8 and the end
    // code must be 4 bits wide. In the overflow case 1, 2, 3 are followed by code 8, meaning "3
    // 3", which is cut to a single 3 at the limit of 4.
    std::vector<DecodeCase> cases = {
        {"stream without a leading clear", 2, {{1, 3}, {2, 3}, {6, 3}, {5, 4}}, 4, {1, 2, 1, 2}},
        // 1 2 "12" widen; clear (4 bits); 3 3 "33" at 3 bits again. Were an entry made for the
        // first code after the clear, code 6 would mean "1 2 3".
        {"clear in mid-stream empties the table and narrows codes",
         2,
         {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {4, 4}, {3, 3}, {3, 3}, {6, 3}, {5, 4}},
         8,
         {1, 2, 1, 2, 3, 3, 3, 3}},
        // 6 = "2 1"; 7 arrives before it is defined: "1" followed by its own first index.
        {"next free code is the previous string plus its first index",
         2,
         {{4, 3}, {2, 3}, {1, 3}, {7, 3}, {6, 4}, {5, 4}},
         6,
         {2, 1, 1, 1, 2, 1}},
        {"bytes after the end code are ignored", 2, {{4, 3}, {1, 3}, {5, 3}, {0xFF, 8}, {0xFF, 8}}, 1, {1}},
        {"no end code: the stream ends with its bytes", 2, {{4, 3}, {1, 3}}, 2, {1}},
        // Corrupt streams: decoding stops.
        {"code above the next free code", 2, {{4, 3}, {1, 3}, {7, 3}, {2, 3}}, 4, {1}},
        {"string code right after a clear", 2, {{4, 3}, {6, 3}, {1, 3}}, 4, {}},
        {"string code at the very start", 2, {{6, 3}, {1, 3}}, 4, {}},
        {"more output than the limit", 2, {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {6, 4}, {3, 4}}, 4, {1, 2, 1, 2}},
        {"next-free code overflowing the limit", 2, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {8, 4}}, 4, {1, 2, 3, 3}},
    };
    cases.push_back(fullTable());
    // Code sizes below 2 or above 11 decode nothing, although the feed calls still succeed.
    for (int m : {-1, 0, 1, 12, 13, 255})
        cases.push_back(
            {"code size outside the usable range decodes nothing", m, {{1, 3}, {2, 3}, {3, 3}, {1, 3}}, 4, {}});
    // 9 to 11 bits are unusual but codable: literals keep their low bits.
    for (int m : {9, 10, 11})
        cases.push_back({"wide code size",
                         m,
                         {{1u << m, unsigned(m + 1)}, {0x1F3, unsigned(m + 1)}, {(1u << m) + 1, unsigned(m + 1)}},
                         1,
                         {0xF3}});
    return cases;
}

// lzwDecodeStart gets the case's limit and the indices come from the decoder's own buffer; a piece
// larger than the data feeds it in one call.
Bytes decodeRaw(const DecodeCase &c, const Bytes &data, std::size_t piece) {
    tessel::LzwDecoder d;
    EXPECT_TRUE(tessel::lzwDecodeStart(&d, c.m, c.limit));
    for (std::size_t at = 0; at < data.size(); at += piece)
        EXPECT_TRUE(tessel::lzwDecodeFeed(&d, data.data() + at, std::min(piece, data.size() - at)));
    return Bytes(tessel::lzwIndices(d), tessel::lzwIndices(d) + tessel::lzwIndexCount(d));
}

class LzwDecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(LzwDecodeTable, GivesTheExpectedIndices) {
    const DecodeCase &c = GetParam();
    Bytes data = packBits(c.codes);
    EXPECT_EQ(decodeRaw(c, data, data.size() + 1), c.expect) << "whole";
    EXPECT_EQ(decodeRaw(c, data, 1), c.expect) << "one byte at a time";
}

TEST_P(LzwDecodeTable, AsImageDataLeavesThePixelsNotProducedAtZero) {
    const DecodeCase &c = GetParam();
    // The fill 0xA5 lets the test tell pixels set to 0 by the reader from pixels it skipped; every
    // case must succeed as image data, even those that decode nothing.
    Decoded d = decode(frame(packBits(c.codes)), std::int32_t(c.limit), 1, c.m, false, 8, 0xA5);
    ASSERT_TRUE(d.ok);
    Bytes expect = c.expect;
    expect.resize(c.limit, 0);
    EXPECT_EQ(d.indices, expect);
    EXPECT_EQ(d.nextByte, EOF) << "all sub-blocks read";
}

INSTANTIATE_TEST_SUITE_P(RawStreams, LzwDecodeTable, ::testing::ValuesIn(decodeCases()));

// Straight into a caller's buffer of exactly the limit: the indices of the picture (cut at the
// limit), fed whole or in small pieces, and nothing written past the limit. The limits straddle the point where the
// fast loop stops (the longest string plus the copy overrun before the limit).
TEST(LzwDecode, StraightIntoABufferGivesThePicturesIndicesAndWritesNothingPastTheLimit) {
    constexpr std::uint8_t Guard = 0xA5;
    for (Kind kind : {Kind::Random, Kind::Flat, Kind::Stripes, Kind::Gradient, Kind::Dithered})
        for (int bits : {2, 8}) {
            Picture p = makePicture(kind, 200, 60, bits);
            Bytes data = encodeRaw(p.rows, bits, p.rows.size());
            for (std::size_t limit : {std::size_t(1), std::size_t(4095), std::size_t(4111), std::size_t(4112),
                                      std::size_t(4113), p.rows.size() - 1, p.rows.size(), p.rows.size() + 9})
                for (std::size_t piece : {data.size(), std::size_t(1), std::size_t(7)}) {
                    // 64 guard bytes follow the limit, so any store past the limit shows up as a
                    // changed guard byte.
                    Bytes buffer(limit + 64, Guard);
                    tessel::LzwDecoder d;
                    ASSERT_TRUE(tessel::lzwDecodeStartInto(&d, bits, buffer.data(), limit));
                    for (std::size_t at = 0; at < data.size(); at += piece)
                        ASSERT_TRUE(tessel::lzwDecodeFeed(&d, data.data() + at, std::min(piece, data.size() - at)));
                    // A limit above the picture's index count gets the whole picture; a lower
                    // limit gets exactly limit indices.
                    std::size_t expected = std::min(limit, p.rows.size());
                    ASSERT_EQ(tessel::lzwIndexCount(d), expected) << kindName(kind) << bits << " " << limit;
                    // Indices decoded straight into a caller's buffer must be that buffer, not a
                    // copy.
                    EXPECT_EQ(tessel::lzwIndices(d), buffer.data());
                    EXPECT_TRUE(std::equal(p.rows.begin(), p.rows.begin() + std::ptrdiff_t(expected), buffer.begin()))
                        << kindName(kind) << bits << " " << limit << " " << piece;
                    EXPECT_EQ(Bytes(buffer.begin() + std::ptrdiff_t(limit), buffer.end()), Bytes(64, Guard))
                        << kindName(kind) << bits << " " << limit << " " << piece;
                }
        }
}

TEST(GifLzwDecode, CodesStraddlingSubBlocksOfAnySizeAreAssembled) {
    Picture p = makePicture(Kind::Dithered, 123, 45, 8);
    Bytes stream = encodeStream(p, 8);
    // Sub-blocks of 1, 2 or 254 bytes and uneven mixes make most codes cross a sub-block boundary.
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
    // The terminator is removed so that extra sub-blocks of 3 and 1 bytes come after the end code,
    // then the real terminator and a trailer byte that must be left unread.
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
    // Pairs of requested depth and the depth the reader must report: 0 and 1 give 1, 2 to 4 give
    // 4, and 5 or more give 8.
    const std::pair<unsigned, unsigned> rule[] = {{0, 1}, {1, 1}, {2, 4}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {24, 8}};
    for (auto [in, out] : rule) {
        Decoded d = decode(stream, 13, 5, 2, false, in);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.depth, out) << in;
        EXPECT_EQ(d.indices, p.rows) << in;
    }
}

TEST(GifLzwDecode, InterlacedRowsGoToTheirPlaces) {
    // Heights 1 to 20 cover every mix of the four interlace passes, including images too short to
    // have rows in some passes; giflib reads the same stream wrapped as a GIF.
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
    // Eight pixels of 1 across two rows of 4: the strings 1, 11, 111 and 11 run across the row
    // end, so the encoder keeps its string when a row ends.
    EXPECT_EQ(t.codes, (std::vector<unsigned>{4, 1, 6, 7, 6, 5})); // 1 11 111 11
}

TEST(GifLzwDecode, ReadFailureLeavesThePixelsUntouched) {
    Picture p = makePicture(Kind::Random, 60, 60, 8);
    Bytes stream = encodeStream(p, 8);
    // Cuts at 0, 1 and 100 bytes and one byte short, where only the terminator is missing; every
    // cut must fail with the read error and leave the fill 0x5A in place.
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
    // Every row but the first and the last in memory is made read-only; the picture's top row is
    // the last in memory, because DIB rows run bottom-up.
    ASSERT_EQ(mprotect(block + Side, size - 2 * std::size_t(Side), PROT_READ), 0);
    // Clear, 1, 2, end: only the two first pixels of the top picture row get values.
    Bytes stream = packCodes({{256, 9}, {1, 9}, {2, 9}, {257, 9}});
    std::FILE *f = readFile(stream);
    unsigned depth = 8;
    EXPECT_TRUE(tessel::readGifPixels(block, Side, Side, &depth, 8, f, false));
    std::fclose(f);
    Bytes top(Side, 0);
    top[0] = 1;
    top[1] = 2;
    EXPECT_EQ(Bytes(block + size - Side, block + size), top);
    // The first row in memory is the picture's bottom row; it stays writable but must still read
    // as all zeros.
    EXPECT_EQ(Bytes(block, block + Side), Bytes(Side, 0));
    munmap(map, size);
}

// A stream that cannot be read twice (a pipe) decodes as a seekable one, fails as one when cut
// short, and is left after the terminator.
TEST(GifLzwDecode, UnseekableStreamsDecodeAndFailAsSeekableOnes) {
    Picture p = makePicture(Kind::Dithered, 64, 40, 8);
    Bytes stream = encodeStream(p, 8);
    stream.push_back(0x3B);
    // Cuts: the whole stream with its trailer byte, the stream without terminator and trailer, and
    // a stream cut off at 100 bytes.
    for (std::size_t cut : {stream.size(), stream.size() - 2, std::size_t(100)}) {
        Bytes given(stream.begin(), stream.begin() + std::ptrdiff_t(cut));
        Decoded seekable = decode(given, p.width, p.height, 8, false, 8, 0x5A);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        // All bytes are written before reading starts, which only works while they fit in the
        // pipe's buffer.
        ASSERT_EQ(write(ends[1], given.data(), given.size()), ssize_t(given.size())); // fits the pipe's buffer
        close(ends[1]);
        std::FILE *f = fdopen(ends[0], "rb");
        ASSERT_NE(f, nullptr);
        Bytes block(seekable.block.size(), 0x5A);
        unsigned depth = 8;
        bool ok = tessel::readGifPixels(block.data(), p.width, p.height, &depth, 8, f, false);
        int next = std::fgetc(f);
        std::fclose(f);
        EXPECT_EQ(ok, seekable.ok) << cut;
        EXPECT_EQ(block, seekable.block) << cut;
        // The trailer byte is checked only when decoding succeeded, as a failed read may stop
        // anywhere.
        if (ok) {
            EXPECT_EQ(next, 0x3B) << cut;
        }
    }
}

// ---- allocation failures ------------------------------------------------------------------

template <typename Op> void walkWorker(Op op) {
    // Fails allocation n for n = 1, 2, ... and checks each time that the count of live blocks is
    // back where it started. When fewer than n allocations were made, the failure was never
    // reached: the operation must then succeed, having allocated at least once, and the walk ends.
    for (std::int64_t n = 1; n < 100; ++n) {
        std::int64_t live = tessel::liveBlockCount();
        tessel::failAllocationAt(n);
        tessel::clearError();
        bool ok = op();
        std::int64_t made = tessel::allocationCount();
        tessel::failAllocationAt(0);
        EXPECT_EQ(tessel::liveBlockCount(), live) << "allocation " << n;
        if (made < n) {
            EXPECT_TRUE(ok);
            EXPECT_GT(n, 1) << "the operation allocates";
            return;
        }
        EXPECT_FALSE(ok) << "allocation " << n;
        // Every run that hit the failing allocation must report it with the allocation error code.
        EXPECT_EQ(tessel::lastError(), 0x30001) << "allocation " << n;
    }
    ADD_FAILURE() << "the walk did not end";
}

TEST(GifLzwCodec, AllocationFailuresAreReportedAndFreed) {
    Picture p = makePicture(Kind::Gradient, 50, 20, 8);
    Bytes block = dibBlock(p);
    Bytes stream = encodeStream(p, 8);
    for (bool compress : {true, false}) {
        Bytes expect = encodeStream(p, 8, false, compress);
        walkWorker([&] {
            bool ok = false;
            Bytes out = captureFile([&](std::FILE *f) {
                return ok = tessel::writeGifPixels(block.data(), 50, 20, 8, f, false, compress, 4095);
            });
            if (ok) {
                // A write that survives the allocation walk must give the same stream as an
                // ordinary write.
                EXPECT_EQ(out, expect);
            }
            return ok;
        });
    }
    Picture large = makePicture(Kind::Gradient, 400, 400, 8); // the index buffer grows twice
    Bytes largeStream = encodeStream(large, 8);
    for (const Picture *pic : {&p, &large}) {
        const Bytes &s = pic == &p ? stream : largeStream;
        walkWorker([&] {
            // Rows of an 8-bit DIB are padded to 4 bytes: a width of 50 gives 52 bytes per row;
            // 0x77 shows that a failed read changed nothing.
            Bytes pixels(std::size_t(pic->width + 3) / 4 * 4 * std::size_t(pic->height), 0x77);
            unsigned depth = 8;
            std::FILE *f = readFile(s);
            bool ok = tessel::readGifPixels(pixels.data(), pic->width, pic->height, &depth, 8, f, false);
            std::fclose(f);
            if (!ok) {
                EXPECT_EQ(pixels, Bytes(pixels.size(), 0x77));
            }
            return ok;
        });
    }
}

// ---- independent decoders ------------------------------------------------------------------

TEST(GifLzwEncode, GiflibAndPillowDecodeOurStreams) {
    std::string dir = testsupport::scratchDir("gif_lzw_interop");
    std::vector<std::string> files;
    std::vector<Picture> pictures;
    int n = 0;
    for (const EncodeCase &c : encodeCases()) {
        // Every literal-only case is kept and one compressed case in three; n counts every case
        // and, once incremented, seeds the picture and names the file.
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
    // The giflib checks above run either way; only the Pillow part is skipped.
    if (!havePillow()) GTEST_SKIP() << "python3 with Pillow is not available";
    // Pillow decodes all files in one call and writes each result beside its file with a .pil
    // suffix.
    ASSERT_TRUE(pillowDecode(files));
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_TRUE(readBytes(files[i] + ".pil") == pictures[i].rows) << "Pillow: " << files[i];
}

} // namespace

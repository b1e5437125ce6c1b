// The variable-length LZW coding of GIF image data, apart from any GIF framing: the decoder takes
// the bytes of a code stream in pieces of any size and gives the indices they code; the encoder
// takes indices in pieces of any size and hands the code stream's bytes to a byte sink.
// Sub-blocks, interlacing and DIB rows belong to the GIF reader and writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/alloc.h"

namespace tessel {

// Dictionary bound the writer uses unless told otherwise: codes up to 4094, so 12-bit codes
// never reach 4095.
constexpr std::int32_t GifDefaultDictionarySize = 4095;
// Codes are at most 12 bits wide.
constexpr int GifMaxCodeBits = 12;
constexpr std::int32_t GifMaxCodes = 1 << GifMaxCodeBits;

// ---- Decoding ----
//
// Tolerances, decided here: a stream that needs no clear code first decodes normally; a code
// that cannot be decoded (above the next free code, or a string code with no previous string,
// as right after a clear) ends the stream; so does output beyond the limit (what fits is kept);
// a minimum code size outside 2..11 decodes nothing. Bytes after the end are taken and ignored.
// Memory follows the output actually decoded, not the limit.

// A string of the table: a window of the output already decoded (the bytes are never copied
// into the table).
struct LzwEntry {
    std::uint32_t start;
    std::int32_t length;
};

// Where a decoder that keeps only a window of its output hands the rows it completes:
// row(context, indices) takes the next width indices (width at least 1) in stream order.
struct LzwRowSink {
    void (*row)(void *context, const std::uint8_t *indices) = nullptr;
    void *context = nullptr;
    std::size_t width = 0;
};

// The state of one stream; the indices decoded so far are out[0 .. pos) (in a window: the
// indices not yet handed on are out[handed .. pos)). Positions in out, total included, are
// window positions: they move down together when the window slides.
// table holds the strings from the first free code on; tableOwner starts with the literal,
// clear and end codes.
struct LzwDecoder {
    Buffer buffer;
    Array<LzwEntry> tableOwner;
    std::uint8_t *out = nullptr;
    std::size_t total = 0, capacity = 0, pos = 0;
    std::size_t room = 0; // bytes of out that may be written (the buffer's slack included)
    LzwRowSink sink;      // rows are handed on and the window slides when sink.row is set
    std::size_t handed = 0, bufferBytes = 0;
    LzwEntry *table = nullptr;
    std::int32_t tableCapacity = 0, tableCount = 0, threshold = 0;
    unsigned clear = 0, end = 0, firstFree = 0;
    unsigned minCodeSize = 0, codeSize = 0;
    std::size_t prevStart = 0;
    std::int32_t prevLength = 0;
    std::uint64_t acc = 0;
    unsigned accBits = 0;
    bool done = false, failed = false;
};

// Prepares d for a stream of minimum code size minCodeSize that gives at most limit indices.
// False with ErrOutOfMemory.
bool lzwDecodeStart(LzwDecoder *d, int minCodeSize, std::size_t limit);

// String copies move this many bytes at a time, so may write up to this many bytes (less one)
// past a string's end.
constexpr std::size_t LzwCopySlack = 16;

// The same, writing the indices straight to out[0 .. size) (the limit) instead of a buffer of
// its own. Up to LzwCopySlack bytes of out after the indices decoded may be overwritten (string
// copies run past them); nothing further, and nothing at or past out + size, is written.
bool lzwDecodeStartInto(LzwDecoder *d, int minCodeSize, std::uint8_t *out, std::size_t size);

// The same, keeping only a window of the output: whole rows of sink.width indices are handed
// to the sink as the window fills, and lzwDecodeFlushRows hands on the rest. The buffer is
// taken here, once (the limit, or less: what the table's strings can span, two rows and a
// window, about 9 MB for narrow rows), so decoding itself never fails; what is touched of it
// follows the strings and the window, not the output.
bool lzwDecodeStartRows(LzwDecoder *d, int minCodeSize, std::size_t limit, LzwRowSink sink);

// Hands every whole row not yet handed on to the sink; returns the indices of the partial row
// left (*left of them, fewer than a row).
const std::uint8_t *lzwDecodeFlushRows(LzwDecoder *d, std::size_t *left);

// Decodes the next n bytes of the stream (codes may straddle pieces). False only with
// ErrOutOfMemory; a stream that has ended takes further bytes without effect.
bool lzwDecodeFeed(LzwDecoder *d, const std::uint8_t *bytes, std::size_t n);

// The indices decoded so far.
inline const std::uint8_t *lzwIndices(const LzwDecoder &d) { return d.out; }
inline std::size_t lzwIndexCount(const LzwDecoder &d) { return d.pos; }

// ---- Encoding ----

// Where a writer's bytes go: write(context, bytes, n) takes them all or returns false (setting
// the error word itself); after a false it is not called again.
struct ByteSink {
    bool (*write)(void *context, const std::uint8_t *bytes, std::size_t n);
    void *context;
};

struct LzwEncoder;
struct FreeLzwEncoder {
    void operator()(LzwEncoder *e) const;
};
using LzwEncoderPtr = std::unique_ptr<LzwEncoder, FreeLzwEncoder>;

// An encoder for minimum code size minCodeSize (2 to 8). compress false writes literal codes
// only (no code ever grows past minCodeSize + 1 bits); otherwise dictionarySize bounds the
// number of codes (GifDefaultDictionarySize normally, at most 4096). Null with ErrNoArgument for
// a code size it cannot write, or ErrOutOfMemory.
LzwEncoderPtr lzwEncodeStart(int minCodeSize, bool compress, std::int32_t dictionarySize, ByteSink sink);

// Codes the next n indices; each keeps its low minCodeSize bits.
void lzwEncodePut(LzwEncoder *e, const std::uint8_t *indices, std::size_t n);

// Writes the last code, the end code and the last partial byte (zero bits above the codes).
// False when the sink failed at any point.
bool lzwEncodeFinish(LzwEncoder *e);

} // namespace tessel

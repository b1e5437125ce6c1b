// GIF LZW decoding into a whole-image index buffer, then into the DIB's rows.
//
// Tolerances, decided here: a stream that needs no clear code first decodes normally; a code
// that cannot be decoded (above the next free code, or a string code with no previous string,
// as right after a clear) ends decoding; output beyond width x height is dropped and ends
// decoding; a minimum code size outside 2..11 decodes nothing. In every case the rest of the
// sub-blocks is still read up to the terminator, and the pixels not produced are index 0.
// Memory follows the output actually decoded, not the size the image claims.
#include <cstring>

#include "codecs/gif_lzw.h"
#include "codecs/gif_rows.h"
#include "dib/alloc.h"
#include "dib/dib.h"
#include "hostapi/error_state.h"

namespace tessel {

namespace {

// A string of the table: a window of the output already decoded (the bytes are never copied
// into the table).
struct LzwEntry {
    std::uint32_t start;
    std::int32_t length;
};

// String copies move 8 bytes at a time and may write up to 7 bytes past the string's end.
constexpr std::size_t CopySlack = 8;

// Copies n bytes of earlier output to position to. The source ends at or before to, so every
// byte the string needs is read before anything at or after to is stored.
inline void copyString(std::uint8_t *buffer, std::size_t from, std::size_t to, std::size_t n) {
    const std::uint8_t *s = buffer + from;
    std::uint8_t *d = buffer + to;
    std::uint8_t *e = d + n;
    do {
        std::uint64_t t;
        std::memcpy(&t, s, 8);
        std::memcpy(d, &t, 8);
        s += 8;
        d += 8;
    } while (d < e);
}

// The index buffer grows with the output, so that a short stream that claims a huge image costs
// only what it decodes; it never grows past width x height.
constexpr std::size_t FirstCapacity = std::size_t(1) << 16;

struct Decoder {
    Buffer buffer;
    std::uint8_t *out = nullptr;
    std::size_t total = 0, capacity = 0, pos = 0;
    LzwEntry *table = nullptr;
    std::int32_t tableCapacity = 0, tableCount = 0, threshold = 0;
    unsigned clear = 0, end = 0, firstFree = 0;
    unsigned minCodeSize = 0, codeSize = 0;
    std::size_t prevStart = 0;
    std::int32_t prevLength = 0;
    std::uint32_t acc = 0;
    unsigned accBits = 0;
    bool done = false, failed = false;

    // Room for the index buffer up to position need (at most total); false with ErrOutOfMemory.
    bool reserve(std::size_t need) {
        if (need <= capacity) return true;
        std::size_t grown = std::min(std::max(need, capacity * 2), total);
        Buffer bigger = allocBuffer(grown + CopySlack);
        if (!bigger) {
            setError(ErrOutOfMemory);
            failed = true;
            return false;
        }
        if (pos) std::memcpy(bigger.get(), out, pos);
        buffer = std::move(bigger);
        out = buffer.get();
        capacity = grown;
        return true;
    }
    void reset() {
        tableCount = 0;
        codeSize = minCodeSize + 1;
        threshold = std::int32_t(1u << codeSize) - std::int32_t(firstFree);
        prevLength = 0;
    }
    void addPrevious() {
        if (prevLength >= 1 && tableCount < tableCapacity)
            table[tableCount++] = {std::uint32_t(prevStart), prevLength + 1};
    }
    // Appends n bytes copied from earlier output; false (after writing what fits) when the
    // image is full or the buffer cannot grow.
    bool emit(std::size_t from, std::size_t n) {
        std::size_t fits = std::min(n, total - pos);
        if (!reserve(pos + fits)) return false;
        if (fits) copyString(out, from, pos, fits);
        if (fits == n) return true;
        pos = total;
        return false;
    }
    bool take(unsigned code);
    bool feed(const std::uint8_t *data, std::size_t n);
};

bool Decoder::take(unsigned code) {
    if (code == clear) {
        reset();
        return true;
    }
    if (code == end) return false;
    std::size_t start = pos;
    std::int32_t length;
    if (code < clear) {
        if (pos >= total || !reserve(pos + 1)) return false;
        out[pos] = std::uint8_t(code);
        length = 1;
        addPrevious();
    } else if (std::int32_t k = std::int32_t(code - firstFree); k < tableCount) {
        length = table[k].length;
        if (!emit(table[k].start, std::size_t(length))) return false;
        addPrevious();
    } else if (k == tableCount && prevLength >= 1) {
        // The string being defined: the previous string followed by its own first index.
        length = prevLength + 1;
        if (pos + std::size_t(length) > total) {
            if (emit(prevStart, total - pos)) pos = total;
            return false;
        }
        if (!reserve(pos + std::size_t(length))) return false;
        copyString(out, prevStart, pos, std::size_t(prevLength));
        out[pos + std::size_t(prevLength)] = out[prevStart];
        table[tableCount++] = {std::uint32_t(prevStart), length};
    } else {
        return false;
    }
    prevStart = start;
    prevLength = length;
    pos += std::size_t(length);
    if (tableCount >= threshold && codeSize < unsigned(GifMaxCodeBits)) {
        ++codeSize;
        threshold = std::int32_t(1u << codeSize) - std::int32_t(firstFree);
    }
    return true;
}

// Takes every code whose last bit lies in data; the remaining bits wait for the next block.
bool Decoder::feed(const std::uint8_t *data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        acc |= std::uint32_t(data[i]) << accBits;
        accBits += 8;
        while (accBits >= codeSize) {
            unsigned code = acc & ((1u << codeSize) - 1);
            acc >>= codeSize;
            accBits -= codeSize;
            if (!take(code)) return false;
        }
    }
    return true;
}

// Reads the sub-blocks up to and including the terminator, decoding until the decoder is done.
bool readSubBlocks(std::FILE *file, Decoder &d) {
    std::uint8_t block[256];
    for (;;) {
        int length = std::getc(file);
        if (length == EOF) {
            setError(ErrFileRead);
            return false;
        }
        if (length == 0) return true;
        if (std::fread(block, 1, std::size_t(length), file) != std::size_t(length)) {
            setError(ErrFileRead);
            return false;
        }
        if (!d.done) d.done = !d.feed(block, std::size_t(length));
        if (d.failed) return false;
    }
}

// Sets the pixels of a DIB row to index 0, keeping the padding bits.
void clearRow(std::uint8_t *row, unsigned depth, std::int32_t width) {
    std::size_t bits = std::size_t(depth) * std::size_t(width);
    std::memset(row, 0, bits / 8);
    if (bits % 8) row[bits / 8] &= std::uint8_t(0xFF >> (bits % 8));
}

// Moves the decoded rows into the DIB; rows the stream never reached become index 0.
void placeRows(std::uint8_t *bits, std::int32_t width, std::int32_t height, unsigned depth, bool interlaced,
               const std::uint8_t *index, std::int32_t decodedRows) {
    std::uint32_t stride = dibStride(width, depth);
    std::int32_t indexRow = 0;
    forEachStreamRow(height, interlaced, [&](std::int32_t imageRow) {
        std::int32_t dibRow = height - 1 - imageRow;
        if (indexRow < decodedRows) packIndexRow(dibRow, bits, depth, width, stride, indexRow, index);
        else clearRow(bits + std::size_t(dibRow) * stride, depth, width);
        ++indexRow;
    });
}

} // namespace

bool gifLzwDecode(std::uint8_t *bits, std::int32_t width, std::int32_t height, unsigned *depth, int minCodeSize,
                  std::FILE *file, bool interlaced) {
    unsigned dibDepth = gifDibDepth(*depth);
    std::uint32_t imageBytes = 0;
    if (width < 0 || height < 0 || (width > 0 && height > 0 && !dibImageBytes(width, height, dibDepth, &imageBytes))) {
        setError(width < 0 || height < 0 ? ErrBadSize : ErrOutOfMemory);
        return false;
    }
    Decoder d;
    d.total = std::size_t(width) * std::size_t(height);
    if (d.total > MaxDibBytes) { // table entries hold 32-bit offsets into the index buffer
        setError(ErrOutOfMemory);
        return false;
    }
    if (!d.reserve(std::max<std::size_t>(1, std::min(d.total, FirstCapacity)))) return false;
    Array<LzwEntry> table;
    if (minCodeSize >= 2 && minCodeSize <= GifMaxCodeBits - 1) {
        d.minCodeSize = unsigned(minCodeSize);
        d.clear = 1u << d.minCodeSize;
        d.end = d.clear + 1;
        d.firstFree = d.clear + 2;
        d.tableCapacity = GifMaxCodes - std::int32_t(d.firstFree);
        table = allocArray<LzwEntry>(std::size_t(d.tableCapacity), false);
        if (!table) {
            setError(ErrOutOfMemory);
            return false;
        }
        d.table = table.get();
        d.reset();
    } else {
        d.done = true;
    }
    if (!readSubBlocks(file, d)) return false;
    // The row the stream ended in is completed with index 0.
    std::size_t rowEnd = width ? (d.pos + std::size_t(width) - 1) / std::size_t(width) * std::size_t(width) : 0;
    if (!d.reserve(rowEnd)) return false;
    std::memset(d.out + d.pos, 0, rowEnd - d.pos);
    placeRows(bits, width, height, dibDepth, interlaced, d.out, width ? std::int32_t(rowEnd / std::size_t(width)) : 0);
    *depth = dibDepth;
    return true;
}

} // namespace tessel

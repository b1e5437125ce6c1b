// GIF LZW decoding into a whole-image index buffer, then into the DIB's rows.
//
// Tolerances, decided here: a stream that needs no clear code first decodes normally; a code
// that cannot be decoded (above the next free code, or a string code with no previous string,
// as right after a clear) ends decoding; output beyond width x height is dropped and ends
// decoding; a minimum code size outside 2..11 decodes nothing. In every case the rest of the
// sub-blocks is still read up to the terminator, and the pixels not produced are index 0.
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

struct Decoder {
    std::uint8_t *out = nullptr;
    std::size_t total = 0, pos = 0;
    LzwEntry *table = nullptr;
    std::int32_t capacity = 0, tableCount = 0, threshold = 0;
    unsigned clear = 0, end = 0, firstFree = 0;
    unsigned minCodeSize = 0, codeSize = 0;
    std::size_t prevStart = 0;
    std::int32_t prevLength = 0;
    std::uint32_t acc = 0;
    unsigned accBits = 0;
    bool done = false;

    void reset() {
        tableCount = 0;
        codeSize = minCodeSize + 1;
        threshold = std::int32_t(1u << codeSize) - std::int32_t(firstFree);
        prevLength = 0;
    }
    void addPrevious() {
        if (prevLength >= 1 && tableCount < capacity)
            table[tableCount++] = {std::uint32_t(prevStart), prevLength + 1};
    }
    // Appends n bytes copied from earlier output; false (after writing what fits) when the
    // image is full.
    bool emit(std::size_t from, std::size_t n) {
        std::size_t room = total - pos;
        if (n <= room) {
            copyString(out, from, pos, n);
            return true;
        }
        if (room) copyString(out, from, pos, room);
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
        if (pos >= total) return false;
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
        if (!emit(prevStart, std::size_t(prevLength))) return false;
        if (pos + std::size_t(prevLength) >= total) {
            pos = total;
            return false;
        }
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
    }
}

void placeRows(std::uint8_t *bits, std::int32_t width, std::int32_t height, unsigned depth, bool interlaced,
               const std::uint8_t *index) {
    std::uint32_t stride = dibStride(width, depth);
    std::int32_t indexRow = 0;
    forEachStreamRow(height, interlaced, [&](std::int32_t imageRow) {
        packIndexRow(height - 1 - imageRow, bits, depth, width, stride, indexRow++, index);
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
    Buffer index = allocBuffer(d.total + CopySlack);
    if (!index) {
        setError(ErrOutOfMemory);
        return false;
    }
    d.out = index.get();
    Array<LzwEntry> table;
    if (minCodeSize >= 2 && minCodeSize <= GifMaxCodeBits - 1) {
        d.minCodeSize = unsigned(minCodeSize);
        d.clear = 1u << d.minCodeSize;
        d.end = d.clear + 1;
        d.firstFree = d.clear + 2;
        d.capacity = GifMaxCodes - std::int32_t(d.firstFree);
        table = allocArray<LzwEntry>(std::size_t(d.capacity), false);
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
    std::memset(d.out + d.pos, 0, d.total - d.pos);
    placeRows(bits, width, height, dibDepth, interlaced, d.out);
    *depth = dibDepth;
    return true;
}

} // namespace tessel

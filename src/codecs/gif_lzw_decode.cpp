// GIF LZW decoding into a growing buffer of indices.
#include <algorithm>
#include <cstring>

#include "codecs/gif_lzw.h"
#include "core/dib.h"
#include "core/error.h"

namespace tessel {

namespace {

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
// only what it decodes; it never grows past the limit.
constexpr std::size_t FirstCapacity = std::size_t(1) << 16;

// Room for the index buffer up to position need (at most total); false with ErrOutOfMemory.
bool reserve(LzwDecoder &d, std::size_t need) {
    if (need <= d.capacity) return true;
    std::size_t grown = std::min(std::max(need, d.capacity * 2), d.total);
    Buffer bigger = allocBuffer(grown + CopySlack);
    if (!bigger) {
        setError(ErrOutOfMemory);
        d.failed = true;
        return false;
    }
    if (d.pos) std::memcpy(bigger.get(), d.out, d.pos);
    d.buffer = std::move(bigger);
    d.out = d.buffer.get();
    d.capacity = grown;
    return true;
}

void reset(LzwDecoder &d) {
    d.tableCount = 0;
    d.codeSize = d.minCodeSize + 1;
    d.threshold = std::int32_t(1u << d.codeSize) - std::int32_t(d.firstFree);
    d.prevLength = 0;
}

void addPrevious(LzwDecoder &d) {
    if (d.prevLength >= 1 && d.tableCount < d.tableCapacity)
        d.table[d.tableCount++] = {std::uint32_t(d.prevStart), d.prevLength + 1};
}

// Appends n bytes copied from earlier output; false (after writing what fits) when the output
// is full or the buffer cannot grow.
bool emit(LzwDecoder &d, std::size_t from, std::size_t n) {
    std::size_t fits = std::min(n, d.total - d.pos);
    if (!reserve(d, d.pos + fits)) return false;
    if (fits) copyString(d.out, from, d.pos, fits);
    if (fits == n) return true;
    d.pos = d.total;
    return false;
}

// Decodes one code; false when the stream has ended (or the buffer cannot grow).
bool take(LzwDecoder &d, unsigned code) {
    if (code == d.clear) {
        reset(d);
        return true;
    }
    if (code == d.end) return false;
    std::size_t start = d.pos;
    std::int32_t length;
    if (code < d.clear) {
        if (d.pos >= d.total || !reserve(d, d.pos + 1)) return false;
        d.out[d.pos] = std::uint8_t(code);
        length = 1;
        addPrevious(d);
    } else if (std::int32_t k = std::int32_t(code - d.firstFree); k < d.tableCount) {
        length = d.table[k].length;
        if (!emit(d, d.table[k].start, std::size_t(length))) return false;
        addPrevious(d);
    } else if (k == d.tableCount && d.prevLength >= 1) {
        // The string being defined: the previous string followed by its own first index.
        length = d.prevLength + 1;
        if (d.pos + std::size_t(length) > d.total) {
            if (emit(d, d.prevStart, d.total - d.pos)) d.pos = d.total;
            return false;
        }
        if (!reserve(d, d.pos + std::size_t(length))) return false;
        copyString(d.out, d.prevStart, d.pos, std::size_t(d.prevLength));
        d.out[d.pos + std::size_t(d.prevLength)] = d.out[d.prevStart];
        d.table[d.tableCount++] = {std::uint32_t(d.prevStart), length};
    } else {
        return false;
    }
    d.prevStart = start;
    d.prevLength = length;
    d.pos += std::size_t(length);
    if (d.tableCount >= d.threshold && d.codeSize < unsigned(GifMaxCodeBits)) {
        ++d.codeSize;
        d.threshold = std::int32_t(1u << d.codeSize) - std::int32_t(d.firstFree);
    }
    return true;
}

// Takes every code whose last bit lies in data; the remaining bits wait for the next piece.
bool takeCodes(LzwDecoder &d, const std::uint8_t *data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        d.acc |= std::uint32_t(data[i]) << d.accBits;
        d.accBits += 8;
        while (d.accBits >= d.codeSize) {
            unsigned code = d.acc & ((1u << d.codeSize) - 1);
            d.acc >>= d.codeSize;
            d.accBits -= d.codeSize;
            if (!take(d, code)) return false;
        }
    }
    return true;
}

} // namespace

bool lzwDecodeStart(LzwDecoder *d, int minCodeSize, std::size_t limit) {
    *d = LzwDecoder();
    d->total = limit;
    if (d->total > MaxDibBytes) { // table entries hold 32-bit offsets into the index buffer
        setError(ErrOutOfMemory);
        return false;
    }
    if (!reserve(*d, std::max<std::size_t>(1, std::min(d->total, FirstCapacity)))) return false;
    if (minCodeSize < 2 || minCodeSize > GifMaxCodeBits - 1) {
        d->done = true;
        return true;
    }
    d->minCodeSize = unsigned(minCodeSize);
    d->clear = 1u << d->minCodeSize;
    d->end = d->clear + 1;
    d->firstFree = d->clear + 2;
    d->tableCapacity = GifMaxCodes - std::int32_t(d->firstFree);
    d->tableOwner = allocArray<LzwEntry>(std::size_t(d->tableCapacity), false);
    if (!d->tableOwner) {
        setError(ErrOutOfMemory);
        return false;
    }
    d->table = d->tableOwner.get();
    reset(*d);
    return true;
}

bool lzwDecodeFeed(LzwDecoder *d, const std::uint8_t *bytes, std::size_t n) {
    if (!d->done) d->done = !takeCodes(*d, bytes, n);
    return !d->failed;
}

} // namespace tessel

// GIF LZW decoding into a growing buffer of indices.
#include <algorithm>
#include <array>
#include <cstring>

#include "codecs/gif_lzw.h"
#include "core/dib.h"
#include "core/error.h"

namespace tessel {

namespace {

constexpr std::size_t CopySlack = LzwCopySlack;

// Copies n bytes of earlier output to position to, with up to CopySlack bytes of overrun. The
// source ends at or before to, so every byte the string needs is read before anything at or
// after to is stored.
inline void copyString(std::uint8_t *d, const std::uint8_t *s, std::size_t n) {
    std::uint8_t *e = d + n;
    do {
        std::uint8_t t[CopySlack];
        std::memcpy(t, s, CopySlack);
        std::memcpy(d, t, CopySlack);
        s += CopySlack;
        d += CopySlack;
    } while (d < e);
}

// The same within the decoder's buffer: exact where the overrun would leave it.
inline void copyWithin(LzwDecoder &d, std::size_t from, std::size_t to, std::size_t n) {
    if (to + n + CopySlack <= d.room)
        copyString(d.out + to, d.out + from, n);
    else
        std::memcpy(d.out + to, d.out + from, n);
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
    d.room = grown + CopySlack;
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
    if (fits) copyWithin(d, from, d.pos, fits);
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
        copyWithin(d, d.prevStart, d.pos, std::size_t(d.prevLength));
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

// Room the fast loop keeps ahead of the output: the longest string (the table never holds more
// than GifMaxCodes entries, each one index longer than an earlier one) and the copy overrun.
constexpr std::size_t FastRoom = std::size_t(GifMaxCodes) + CopySlack;

// Every literal code as a one-index string (codes above 255 keep their low 8 bits), so that a
// literal is copied like any other string (with the copy's overrun readable).
constexpr auto Literals = [] {
    std::array<std::uint8_t, GifMaxCodes + CopySlack> l{};
    for (unsigned i = 0; i < unsigned(GifMaxCodes); ++i) l[i] = std::uint8_t(i);
    return l;
}();

// The decoding state the fast loop keeps in registers (stores to the index buffer may alias
// anything reached through the decoder). codes is indexed by the code itself: literals are
// {index, 1} in Literals, the clear and end codes {0, 0}.
struct Fast {
    std::uint8_t *out;
    const LzwEntry *codes;
    LzwEntry *table;
    std::size_t pos, end, prevStart; // the fast loop runs while pos < end
    std::int32_t prevLength;
    unsigned clear, nextCode, growAt, codeSize;
};

Fast load(const LzwDecoder &d) {
    std::size_t room = std::min(d.room, d.total + CopySlack);
    unsigned nextCode = d.firstFree + unsigned(d.tableCount);
    return {d.out,
            d.table - d.firstFree,
            d.table - d.firstFree,
            d.pos,
            room >= FastRoom ? room - FastRoom + 1 : 0,
            d.prevStart,
            d.prevLength,
            d.clear,
            nextCode,
            d.codeSize < unsigned(GifMaxCodeBits) ? 1u << d.codeSize : ~0u,
            d.codeSize};
}

void store(const Fast &f, LzwDecoder &d) {
    d.pos = f.pos;
    d.prevStart = f.prevStart;
    d.prevLength = f.prevLength;
    d.tableCount = std::int32_t(f.nextCode - d.firstFree);
    d.threshold = std::int32_t(1u << f.codeSize) - std::int32_t(d.firstFree);
    d.codeSize = f.codeSize;
}

// Decodes a literal or a string of the table while the buffer and the limit leave FastRoom;
// false for any other code, which take() then decodes with every check.
inline bool takeFast(Fast &f, unsigned code) {
    if (code >= f.nextCode) return false;
    LzwEntry e = f.codes[code];
    if (e.length == 0) return false;
    const std::uint8_t *base = code < f.clear ? Literals.data() : f.out;
    copyString(f.out + f.pos, base + e.start, std::size_t(e.length));
    if (f.prevLength >= 1 && f.nextCode < unsigned(GifMaxCodes))
        f.table[f.nextCode++] = {std::uint32_t(f.prevStart), f.prevLength + 1};
    f.prevStart = f.pos;
    f.prevLength = e.length;
    f.pos += std::size_t(e.length);
    if (f.nextCode >= f.growAt) {
        ++f.codeSize;
        f.growAt = f.codeSize < unsigned(GifMaxCodeBits) ? 1u << f.codeSize : ~0u;
    }
    return true;
}

// Tops the bit buffer up to at least 56 bits, or with all of data that remains: a whole 64-bit
// word at a time while at least 8 bytes are left.
inline void refill(std::uint64_t &acc, unsigned &bits, const std::uint8_t *data, std::size_t n, std::size_t &i) {
    if (n - i >= 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        unsigned bytes = (63 - bits) >> 3;
        acc |= (word & ((std::uint64_t(1) << (8 * bytes)) - 1)) << bits;
        bits += 8 * bytes;
        i += bytes;
        return;
    }
    while (bits <= 56 && i < n) {
        acc |= std::uint64_t(data[i++]) << bits;
        bits += 8;
    }
}

// Takes every code whose last bit lies in data; the remaining bits wait for the next piece.
bool takeCodes(LzwDecoder &d, const std::uint8_t *data, std::size_t n) {
    std::uint64_t acc = d.acc;
    unsigned bits = d.accBits;
    std::size_t i = 0;
    Fast f = load(d);
    bool more = true;
    for (refill(acc, bits, data, n, i); more && bits >= f.codeSize; refill(acc, bits, data, n, i)) {
        do {
            unsigned code = unsigned(acc) & ((1u << f.codeSize) - 1);
            acc >>= f.codeSize;
            bits -= f.codeSize;
            if (f.pos < f.end && takeFast(f, code)) continue;
            store(f, d);
            more = take(d, code);
            f = load(d);
        } while (more && bits >= f.codeSize);
    }
    store(f, d);
    d.acc = acc;
    d.accBits = bits;
    return more;
}

} // namespace

namespace {

// Sets up everything but the output buffer; false with ErrOutOfMemory.
bool startTable(LzwDecoder &d, int minCodeSize) {
    if (minCodeSize < 2 || minCodeSize > GifMaxCodeBits - 1) {
        d.done = true;
        return true;
    }
    d.minCodeSize = unsigned(minCodeSize);
    d.clear = 1u << d.minCodeSize;
    d.end = d.clear + 1;
    d.firstFree = d.clear + 2;
    d.tableCapacity = GifMaxCodes - std::int32_t(d.firstFree);
    d.tableOwner = allocArray<LzwEntry>(std::size_t(GifMaxCodes), false);
    if (!d.tableOwner) {
        setError(ErrOutOfMemory);
        return false;
    }
    for (unsigned code = 0; code < d.firstFree; ++code) d.tableOwner[code] = {code, code < d.clear ? 1 : 0};
    d.table = d.tableOwner.get() + d.firstFree;
    reset(d);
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
    return startTable(*d, minCodeSize);
}

bool lzwDecodeStartInto(LzwDecoder *d, int minCodeSize, std::uint8_t *out, std::size_t size) {
    *d = LzwDecoder();
    d->total = d->capacity = d->room = size;
    d->out = out;
    if (d->total > MaxDibBytes) {
        setError(ErrOutOfMemory);
        return false;
    }
    return startTable(*d, minCodeSize);
}

bool lzwDecodeFeed(LzwDecoder *d, const std::uint8_t *bytes, std::size_t n) {
    if (!d->done) d->done = !takeCodes(*d, bytes, n);
    return !d->failed;
}

} // namespace tessel

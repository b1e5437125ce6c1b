// GIF LZW decoding into a growing buffer of indices, into a caller's buffer, or through a window
// that slides over the output handing whole rows on.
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

// Room the fast loop keeps ahead of the output: the longest string (the table never holds more
// than GifMaxCodes entries, each one index longer than an earlier one) and the copy overrun.
constexpr std::size_t FastRoom = std::size_t(GifMaxCodes) + CopySlack;

// The index buffer grows with the output, so that a short stream that claims a huge image costs
// only what it decodes; it never grows past the limit.
constexpr std::size_t FirstCapacity = std::size_t(1) << 16;

// A window's share of the buffer for new output: small enough to stay in the cache while its
// rows are handed on.
constexpr std::size_t Window = std::size_t(1) << 18;

// The most the table's strings can span in the output: the j-th code after a clear is at most
// j + 1 indices long (and each entry ends where the next begins, plus one).
constexpr std::size_t MaxDictionarySpan = std::size_t(GifMaxCodes) * (GifMaxCodes + 1) / 2;

// Hands the whole rows decoded to the sink.
void handRows(LzwDecoder &d) {
    for (; d.pos - d.handed >= d.sink.width; d.handed += d.sink.width) d.sink.row(d.sink.context, d.out + d.handed);
}

// Moves what decoding still needs to the front of the buffer: the strings of the table and the
// output from the first index not handed on (or the previous string, if it starts earlier).
// The table's strings lie in one run of the output; when it ends before the rest, the two runs
// are put one after the other. While a table of long strings fills, moving it at every slide
// would cost more than decoding: when the move is longer than a window and the buffer still
// has room beyond the window, nothing moves.
void slideDown(LzwDecoder &d, std::size_t room) {
    std::size_t from = std::min(d.handed, d.prevLength >= 1 ? d.prevStart : d.pos), first = 0, end = 0;
    if (d.tableCount > 0) {
        const LzwEntry &last = d.table[d.tableCount - 1];
        first = d.table[0].start;
        end = last.start + std::size_t(last.length);
        if (end >= from) first = end = from = std::min<std::size_t>(from, first); // one run
    }
    std::size_t cost = (first > 0 ? end - first : 0) + (d.pos - from);
    if (cost > Window && d.pos + room <= d.bufferBytes) return;
    if (first > 0) std::memmove(d.out, d.out + first, end - first);
    for (std::int32_t k = 0; k < d.tableCount; ++k) d.table[k].start -= std::uint32_t(first);
    std::size_t strings = end - first;
    std::memmove(d.out + strings, d.out + from, d.pos - from);
    std::size_t shift = from - strings;
    d.pos -= shift;
    d.handed -= shift;
    d.total -= shift;
    d.prevStart = d.prevLength >= 1 ? d.prevStart - shift : d.pos;
}

// Room up to position need in a window: hands rows on, slides, and opens the window again. The
// buffer's size leaves room for what is kept and the longest string.
bool slide(LzwDecoder &d, std::size_t need) {
    std::size_t more = need - d.pos;
    handRows(d);
    slideDown(d, more + Window);
    d.capacity = std::min(d.bufferBytes, d.pos + std::max(more, Window));
    d.room = d.capacity + CopySlack;
    return d.pos + more <= d.capacity;
}

// Room for the index buffer up to position need (at most total); false with ErrOutOfMemory.
// A window slides before the fast loop would stop for want of room.
bool reserve(LzwDecoder &d, std::size_t need) {
    if (d.sink.row && (need > d.capacity || (need + FastRoom > d.capacity && d.capacity < d.bufferBytes)))
        return slide(d, need);
    if (need <= d.capacity) return true;
    std::size_t grown = std::min(std::max(need, d.capacity * 2), d.total);
    Buffer bigger = allocBuffer(grown + CopySlack);
    if (!bigger) {
        d.failed = true;
        return fail(ErrOutOfMemory);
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

// The length of the string code stands for (not the clear or end code); 0 when it cannot be
// decoded.
std::int32_t stringLength(const LzwDecoder &d, unsigned code) {
    if (code < d.clear) return 1;
    std::int32_t k = std::int32_t(code - d.firstFree);
    if (k < d.tableCount) return d.table[k].length;
    return k == d.tableCount && d.prevLength >= 1 ? d.prevLength + 1 : 0;
}

// Writes the first n indices of the string of code at the end of the output.
void put(LzwDecoder &d, unsigned code, std::size_t n) {
    if (code < d.clear) {
        d.out[d.pos] = std::uint8_t(code);
        return;
    }
    std::int32_t k = std::int32_t(code - d.firstFree);
    if (k < d.tableCount) {
        copyWithin(d, d.table[k].start, d.pos, n);
        return;
    }
    // The string being defined: the previous string followed by its own first index.
    std::size_t head = std::min(n, std::size_t(d.prevLength));
    copyWithin(d, d.prevStart, d.pos, head);
    if (n > head) d.out[d.pos + head] = d.out[d.prevStart];
}

// Decodes one code; false when the stream has ended (or the buffer cannot grow). Output beyond
// the limit ends the stream, keeping what fits.
bool take(LzwDecoder &d, unsigned code) {
    if (code == d.clear) {
        reset(d);
        return true;
    }
    if (code == d.end) return false;
    std::int32_t length = stringLength(d, code);
    if (length == 0) return false;
    std::size_t fits = std::min(std::size_t(length), d.total - d.pos);
    if (fits) {
        if (!reserve(d, d.pos + fits)) return false; // may slide the window
        put(d, code, fits);
    }
    if (fits < std::size_t(length)) {
        d.pos = d.total;
        return false;
    }
    if (code < d.firstFree || std::int32_t(code - d.firstFree) < d.tableCount)
        addPrevious(d);
    else
        d.table[d.tableCount++] = {std::uint32_t(d.prevStart), length};
    d.prevStart = d.pos;
    d.prevLength = length;
    d.pos += std::size_t(length);
    if (d.tableCount >= d.threshold && d.codeSize < unsigned(GifMaxCodeBits)) {
        ++d.codeSize;
        d.threshold = std::int32_t(1u << d.codeSize) - std::int32_t(d.firstFree);
    }
    return true;
}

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
    if (!d.tableOwner) return fail(ErrOutOfMemory);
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
        return fail(ErrOutOfMemory);
    }
    if (!reserve(*d, std::max<std::size_t>(1, std::min(d->total, FirstCapacity)))) return false;
    return startTable(*d, minCodeSize);
}

bool lzwDecodeStartInto(LzwDecoder *d, int minCodeSize, std::uint8_t *out, std::size_t size) {
    *d = LzwDecoder();
    d->total = d->capacity = d->room = size;
    d->out = out;
    if (d->total > MaxDibBytes) return fail(ErrOutOfMemory);
    return startTable(*d, minCodeSize);
}

bool lzwDecodeStartRows(LzwDecoder *d, int minCodeSize, std::size_t limit, LzwRowSink sink) {
    *d = LzwDecoder();
    d->total = limit;
    d->sink = sink;
    if (d->total > MaxDibBytes) return fail(ErrOutOfMemory);
    // What a slide keeps (the table's strings, a partial row or the previous string), the
    // longest string, and the window.
    std::size_t longest = std::max(sink.width, std::size_t(GifMaxCodes));
    d->bufferBytes = std::max<std::size_t>(1, std::min(limit, MaxDictionarySpan + 2 * longest + Window));
    d->buffer = allocBuffer(d->bufferBytes + CopySlack);
    if (!d->buffer) return fail(ErrOutOfMemory);
    d->out = d->buffer.get();
    d->capacity = std::min(d->bufferBytes, Window);
    d->room = d->capacity + CopySlack;
    return startTable(*d, minCodeSize);
}

const std::uint8_t *lzwDecodeFlushRows(LzwDecoder *d, std::size_t *left) {
    handRows(*d);
    *left = d->pos - d->handed;
    return d->out + d->handed;
}

bool lzwDecodeFeed(LzwDecoder *d, const std::uint8_t *bytes, std::size_t n) {
    if (!d->done) d->done = !takeCodes(*d, bytes, n);
    return !d->failed;
}

} // namespace tessel

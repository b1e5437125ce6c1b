// Run-length compression of 4- and 8-bit images into the BMP encodings BI_RLE8 / BI_RLE4.
//
// The encoder works on whole bytes: an RLE4 run is a run of equal bytes (pixel pairs) and every
// pixel count written is bytes x unit, so an odd RLE4 width codes its padding nibble too.
#include <algorithm>
#include <bit>
#include <cstring>

#include "core/error.h"
#include "dib/rle.h"

namespace tessel {
namespace {

struct RleFormat {
    unsigned unit;         // pixels per byte
    unsigned longestRun;   // bytes in one run pair
    unsigned longestBlock; // bytes in one absolute block
};
constexpr RleFormat Rle8Format{1, 255, 254};
constexpr RleFormat Rle4Format{2, 127, 126};

struct Encoder {
    std::uint8_t *out;
    RleFormat format;
};

inline void putPair(Encoder &e, unsigned first, std::uint8_t second) {
    e.out[0] = std::uint8_t(first);
    e.out[1] = second;
    e.out += 2;
}

// p bytes that form no run of three: absolute blocks while at least three remain, then pairs.
void putLiteral(Encoder &e, const std::uint8_t *bytes, std::size_t p) {
    while (p >= 3) {
        std::size_t k = std::min<std::size_t>(p, e.format.longestBlock);
        putPair(e, 0, std::uint8_t(k * e.format.unit));
        std::memcpy(e.out, bytes, k);
        e.out += k;
        if (k & 1) *e.out++ = 0;
        bytes += k;
        p -= k;
    }
    if (p == 2 && bytes[0] == bytes[1]) {
        putPair(e, 2 * e.format.unit, bytes[0]);
    } else {
        for (std::size_t i = 0; i < p; ++i) putPair(e, e.format.unit, bytes[i]);
    }
}

// Word-at-a-time scans; they read bytes little-endian, as the whole DIB layout does.
constexpr std::uint64_t Ones = 0x0101010101010101ull, Highs = 0x8080808080808080ull;

inline std::uint64_t load64(const std::uint8_t *p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The first position j >= i where three equal bytes start, or n. Eight positions at a time
// while whole words fit: a zero byte in (x ^ y) | (y ^ z) marks a triple.
std::size_t findTriple(const std::uint8_t *row, std::size_t i, std::size_t n) {
    while (i + 10 <= n) {
        const std::uint64_t x = load64(row + i), y = load64(row + i + 1), z = load64(row + i + 2);
        const std::uint64_t v = (x ^ y) | (y ^ z);
        if ((v - Ones) & ~v & Highs) break;
        i += 8;
    }
    for (; i + 2 < n; ++i)
        if (row[i] == row[i + 1] && row[i + 1] == row[i + 2]) return i;
    return n;
}

// Length of the run of row[j] starting at j.
std::size_t runLength(const std::uint8_t *row, std::size_t j, std::size_t n) {
    const std::uint8_t v = row[j];
    const std::uint64_t pattern = Ones * v;
    std::size_t k = j + 1;
    while (k + 8 <= n) {
        const std::uint64_t diff = load64(row + k) ^ pattern;
        if (diff) return k + std::size_t(std::countr_zero(diff) / 8) - j;
        k += 8;
    }
    while (k < n && row[k] == v) ++k;
    return k - j;
}

// One row of n >= 1 bytes, then end of line. Runs of three or more equal bytes become run
// pairs (split at the longest run; a remainder of one or two bytes joins the next literal);
// the bytes between them form literals.
void encodeRow(Encoder &e, const std::uint8_t *row, std::size_t n) {
    const std::size_t longest = e.format.longestRun;
    std::size_t literalStart = 0, i = 0;
    while ((i = findTriple(row, i, n)) < n) {
        if (i > literalStart) putLiteral(e, row + literalStart, i - literalStart);
        std::size_t run = runLength(row, i, n);
        const std::uint8_t v = row[i];
        i += run;
        for (; run > longest; run -= longest) putPair(e, unsigned(longest) * e.format.unit, v);
        if (run >= 3) {
            putPair(e, unsigned(run) * e.format.unit, v);
            literalStart = i;
        } else {
            literalStart = i - run;
        }
    }
    if (n > literalStart) putLiteral(e, row + literalStart, n - literalStart);
    putPair(e, 0, 0);
}

} // namespace

bool compressRle(DibHandle *dib) {
    if (!dib) return fail(ErrNoImage);
    const BitmapInfoHeader &h = dibHeader(dib);
    if (h.biBitCount != 4 && h.biBitCount != 8) return fail(ErrRleBitCount);
    if (isRle(h)) return true;
    const bool four = h.biBitCount == 4;
    const std::size_t rowBytes = four ? (std::size_t(h.biWidth) + 1) / 2 : std::size_t(h.biWidth);
    // Worst case per row: two stream bytes per pixel byte (an absolute block of three with its
    // pad, or single pairs) plus end of line; then end of bitmap.
    const std::uint64_t worst = std::uint64_t(h.biHeight) * (2 * std::uint64_t(rowBytes) + 2) + 2;
    if (worst > MaxDibBytes) return fail(ErrOutOfMemory);
    Buffer work = allocBuffer(std::size_t(worst));
    if (!work) return fail(ErrOutOfMemory);
    Encoder e{work.get(), four ? Rle4Format : Rle8Format};
    for (std::int32_t y = 0; y < h.biHeight; ++y) encodeRow(e, dibRow(dib, y), rowBytes);
    putPair(e, 0, 1);
    const std::uint32_t length = std::uint32_t(e.out - work.get());

    DibPtr packed = allocDib(dib->headerBytes, length);
    if (!packed) return false;
    std::memcpy(packed->block, dib->block, dib->headerBytes);
    std::memcpy(packed->bits, work.get(), length);
    BitmapInfoHeader &ph = dibHeader(packed.get());
    ph.biSizeImage = length;
    ph.biCompression = four ? BiRle4 : BiRle8;
    adoptDib(dib, std::move(packed));
    return true;
}

} // namespace tessel

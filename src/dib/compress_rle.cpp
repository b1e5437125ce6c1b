// Run-length compression of 4- and 8-bit images into the BMP encodings BI_RLE8 / BI_RLE4.
//
// The encoder works on whole bytes: an RLE4 run is a run of equal bytes (pixel pairs) and every
// pixel count written is bytes x unit, so an odd RLE4 width codes its padding nibble too.
#include <algorithm>
#include <cstring>

#include "dib/rle.h"
#include "hostapi/error_state.h"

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

// One row of n >= 1 bytes, then end of line. Runs of three or more bytes become run pairs;
// shorter ones gather as pending bytes until a run of three (or the row's end) flushes them.
void encodeRow(Encoder &e, const std::uint8_t *row, std::size_t n) {
    const unsigned unit = e.format.unit, longest = e.format.longestRun;
    std::uint8_t prev = row[0];
    std::size_t run = 1, pending = 0, literalStart = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const std::uint8_t cur = row[i];
        if (cur == prev) {
            ++run;
            if (run == 3 && pending > 0) {
                putLiteral(e, row + literalStart, pending);
                pending = 0;
            }
            if (run > longest) {
                putPair(e, longest * unit, prev);
                literalStart = i;
                run = 1;
            }
            continue;
        }
        if (run >= 3) {
            putPair(e, unsigned(run) * unit, prev);
            literalStart = i;
            pending = 0;
        } else {
            pending += run;
        }
        prev = cur;
        run = 1;
    }
    if (run >= 3)
        putPair(e, unsigned(run) * unit, prev);
    else
        putLiteral(e, row + literalStart, pending + run);
    putPair(e, 0, 0);
}

} // namespace

bool compressRle(DibHandle *dib) {
    if (!dib) {
        setError(ErrNoImage);
        return false;
    }
    const BitmapInfoHeader &h = dibHeader(dib);
    if (h.biBitCount != 4 && h.biBitCount != 8) {
        setError(ErrRleBitCount);
        return false;
    }
    if (isRle(h)) return true;
    const bool four = h.biBitCount == 4;
    const std::size_t rowBytes = four ? (std::size_t(h.biWidth) + 1) / 2 : std::size_t(h.biWidth);
    // Worst case per row: two stream bytes per pixel byte (an absolute block of three with its
    // pad, or single pairs) plus end of line; then end of bitmap.
    const std::uint64_t worst = std::uint64_t(h.biHeight) * (2 * std::uint64_t(rowBytes) + 2) + 2;
    if (worst > MaxDibBytes) {
        setError(ErrOutOfMemory);
        return false;
    }
    Buffer work = allocBuffer(std::size_t(worst));
    if (!work) {
        setError(ErrOutOfMemory);
        return false;
    }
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

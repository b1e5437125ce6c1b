// Quarter turns in the image's own format. A half turn is the cut with negative sizes; a
// quarter turn transposes, bit by bit for 1- and 4-bit pixels. Compressed images are turned
// from an expanded copy and compressed again before the image is touched.
#include <algorithm>
#include <cstring>

#include "dib/cut.h"
#include "dib/rle.h"
#include "geometry/geometry.h"
#include "hostapi/error_state.h"

namespace tessel {
namespace {

// Quarter turns from whole degrees: truncated toward zero, into 0 ... 3 (-90 gives 3).
unsigned quarterTurns(std::int32_t degrees) {
    std::int64_t quarters = std::int64_t(degrees) / 90;
    return unsigned(((quarters % 4) + 4) % 4);
}

// Where turned pixel (row i, column j) comes from in the source.
struct Mapping {
    unsigned q;
    std::int32_t w, h; // source size
    std::int32_t row(std::int32_t, std::int32_t j) const { return q == 1 ? j : h - 1 - j; }
    std::int32_t column(std::int32_t i, std::int32_t) const { return q == 1 ? w - 1 - i : i; }
};

void moveBits(const DibHandle *src, DibHandle *dst, const Mapping &m) {
    for (std::int32_t i = 0; i < m.w; ++i) {
        std::uint8_t *out = dibRow(dst, i);
        for (std::int32_t j = 0; j < m.h; ++j) {
            std::int32_t c = m.column(i, j);
            if (dibRow(src, m.row(i, j))[c >> 3] & (0x80 >> (c & 7))) out[j >> 3] |= std::uint8_t(0x80 >> (j & 7));
        }
    }
}

void moveNibbles(const DibHandle *src, DibHandle *dst, const Mapping &m) {
    for (std::int32_t i = 0; i < m.w; ++i) {
        std::uint8_t *out = dibRow(dst, i);
        for (std::int32_t j = 0; j < m.h; ++j) {
            std::int32_t c = m.column(i, j);
            std::uint8_t byte = dibRow(src, m.row(i, j))[c >> 1];
            std::uint8_t nibble = c & 1 ? byte & 0x0F : byte >> 4;
            out[j >> 1] |= j & 1 ? nibble : std::uint8_t(nibble << 4);
        }
    }
}

// Whole-byte pixels, in tiles so that the column-wise reads stay in cache.
template <std::size_t Bytes> void moveWhole(const DibHandle *src, DibHandle *dst, const Mapping &m) {
    constexpr std::int32_t Tile = 64;
    for (std::int32_t i0 = 0; i0 < m.w; i0 += Tile)
        for (std::int32_t j0 = 0; j0 < m.h; j0 += Tile)
            for (std::int32_t i = i0; i < std::min(i0 + Tile, m.w); ++i) {
                std::uint8_t *out = dibRow(dst, i);
                for (std::int32_t j = j0; j < std::min(j0 + Tile, m.h); ++j)
                    std::memcpy(out + Bytes * std::size_t(j), dibRow(src, m.row(i, j)) + Bytes * std::size_t(m.column(i, j)), Bytes);
            }
}

void movePixels(const DibHandle *src, DibHandle *dst, const Mapping &m) {
    switch (dibHeader(src).biBitCount) {
    case 1: moveBits(src, dst, m); break;
    case 4: moveNibbles(src, dst, m); break;
    case 8: moveWhole<1>(src, dst, m); break;
    case 16: moveWhole<2>(src, dst, m); break;
    case 24: moveWhole<3>(src, dst, m); break;
    case 32: moveWhole<4>(src, dst, m); break;
    default: break;
    }
}

// The quarter-turned image of a plain source; null on failure.
DibPtr quarterTurned(const DibHandle *src, unsigned q) {
    const BitmapInfoHeader &h = dibHeader(src);
    std::uint32_t imageBytes = 0;
    if (!dibImageBytes(h.biHeight, h.biWidth, h.biBitCount, &imageBytes)) {
        setError(ErrOutOfMemory);
        return nullptr;
    }
    DibPtr turned = allocDib(src->headerBytes, imageBytes);
    if (!turned) return nullptr;
    std::memcpy(turned->block, src->block, src->headerBytes);
    std::memset(turned->bits, 0, imageBytes);
    BitmapInfoHeader &t = dibHeader(turned.get());
    t.biWidth = h.biHeight;
    t.biHeight = h.biWidth;
    t.biSizeImage = 0;
    movePixels(src, turned.get(), Mapping{q, h.biWidth, h.biHeight});
    return turned;
}

} // namespace

bool turnDib(DibHandle *dib, std::int32_t degrees) {
    if (!dib) {
        setError(ErrNoImage);
        return false;
    }
    unsigned q = quarterTurns(degrees);
    if (q == 0) {
        setError(ErrNoTurn);
        return true;
    }
    const BitmapInfoHeader &h = dibHeader(dib);
    DibPtr turned;
    if (q == 2) {
        turned = cutDib(dib, 0, 0, -h.biWidth, -h.biHeight);
    } else {
        PlainDib plain;
        if (!plainPixels(dib, &plain)) return false;
        turned = quarterTurned(plain.dib, q);
        if (turned && plain.owned && !compressRle(turned.get())) return false;
    }
    if (!turned) return false;
    adoptDib(dib, std::move(turned));
    return true;
}

} // namespace tessel

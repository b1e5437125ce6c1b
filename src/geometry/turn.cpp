// Quarter turns in the image's own format. A half turn is the cut with negative sizes; a
// quarter turn transposes, bit by bit for 1- and 4-bit pixels. Compressed images are turned
// from an expanded copy and compressed again before the image is touched.
#include <algorithm>
#include <cstring>

#include "core/error.h"
#include "dib/cut.h"
#include "dib/rle.h"
#include "geometry/geometry.h"

namespace tessel {
namespace {

// Quarter turns from whole degrees: truncated toward zero, into 0 ... 3 (-90 gives 3).
unsigned quarterTurns(std::int32_t degrees) {
    std::int64_t quarters = std::int64_t(degrees) / 90;
    return unsigned(((quarters % 4) + 4) % 4);
}

// Where turned pixel (row i, column j) comes from in the source, as a byte address:
// origin + j * down + i * across, for pixels of the given size in bytes (the bit and nibble
// movers use it with a size of 0 and address the row only).
struct Walk {
    const std::uint8_t *origin;
    std::ptrdiff_t down, across;
    std::int32_t w, h;    // source size
    std::int32_t edgeRow; // the turned row read from the source's last column
    bool fromRight;       // q = 1: turned row i reads source column w - 1 - i
};

Walk walkFor(const DibHandle *src, unsigned q, std::size_t bytes) {
    const BitmapInfoHeader &h = dibHeader(src);
    std::ptrdiff_t stride = std::ptrdiff_t(dibStride(src));
    if (q == 1) // row j, column w - 1 - i
        return Walk{src->bits + bytes * std::size_t(h.biWidth - 1),
                    stride,
                    -std::ptrdiff_t(bytes),
                    h.biWidth,
                    h.biHeight,
                    0,
                    true};
    // q == 3: row h - 1 - j, column i
    return Walk{src->bits + std::size_t(stride) * std::size_t(h.biHeight - 1),
                -stride,
                std::ptrdiff_t(bytes),
                h.biWidth,
                h.biHeight,
                h.biWidth - 1,
                false};
}

std::int32_t sourceColumn(const Walk &m, std::int32_t i) { return m.fromRight ? m.w - 1 - i : i; }

void moveBits(const Walk &m, DibHandle *dst) {
    std::size_t stride = dibStride(dst);
    for (std::int32_t i = 0; i < m.w; ++i) {
        std::uint8_t *out = dst->bits + stride * std::size_t(i);
        std::int32_t c = sourceColumn(m, i);
        const std::uint8_t *in = m.origin + (c >> 3);
        std::uint8_t bit = std::uint8_t(0x80 >> (c & 7));
        for (std::int32_t j = 0; j < m.h; ++j)
            if (in[j * m.down] & bit) out[j >> 3] |= std::uint8_t(0x80 >> (j & 7));
    }
}

void moveNibbles(const Walk &m, DibHandle *dst) {
    std::size_t stride = dibStride(dst);
    for (std::int32_t i = 0; i < m.w; ++i) {
        std::uint8_t *out = dst->bits + stride * std::size_t(i);
        std::int32_t c = sourceColumn(m, i);
        const std::uint8_t *in = m.origin + (c >> 1);
        for (std::int32_t j = 0; j < m.h; ++j) {
            std::uint8_t byte = in[j * m.down], nibble = c & 1 ? byte & 0x0F : byte >> 4;
            out[j >> 1] |= j & 1 ? nibble : std::uint8_t(nibble << 4);
        }
    }
}

// Count pixels along one turned row, read down the source from in. Moved is the number of
// bytes each copy moves: a 3-byte pixel moves as 4 bytes, the extra byte landing on the next
// pixel's place in the same row, which a later copy fills; the caller keeps such copies inside
// the row and inside the source block.
template <std::size_t Bytes, std::size_t Moved>
void moveRun(std::uint8_t *out, const std::uint8_t *in, std::ptrdiff_t down, std::int32_t count) {
    for (std::int32_t j = 0; j < count; ++j) std::memcpy(out + Bytes * std::size_t(j), in + j * down, Moved);
}

template <std::size_t Bytes> void moveRowRun(std::uint8_t *out, const std::uint8_t *in, const Walk &m, std::int32_t i,
                                             std::int32_t count, bool rowEnds) {
    if constexpr (Bytes == 3) {
        // The last pixel of a turned row, and every pixel read from the source's last column
        // (whose fourth byte may lie past the block), move exactly.
        std::int32_t wide = i == m.edgeRow ? 0 : count - (rowEnds ? 1 : 0);
        moveRun<3, 4>(out, in, m.down, wide);
        moveRun<3, 3>(out + 3 * std::size_t(wide), in + wide * m.down, m.down, count - wide);
    } else {
        (void)i, (void)rowEnds;
        moveRun<Bytes, Bytes>(out, in, m.down, count);
    }
}

void prefetchRun(const std::uint8_t *in, std::ptrdiff_t down, std::int32_t count) {
    for (std::int32_t j = 0; j < count; ++j) __builtin_prefetch(in + j * down);
}

// Whole-byte pixels, in bands of source rows: each turned row receives one long run per band,
// while the band's rows stay in cache for the column-wise reads. Only the padding after each
// turned row needs zeroing: the pixels cover the rest.
template <std::size_t Bytes> void moveWhole(const Walk &m, DibHandle *dst) {
    constexpr std::int32_t Band = 256, Ahead = 32, Every = 16;
    std::size_t stride = dibStride(dst), used = Bytes * std::size_t(m.h);
    for (std::int32_t j0 = 0; j0 < m.h; j0 += Band) {
        std::int32_t count = std::min(Band, m.h - j0);
        for (std::int32_t i = 0; i < m.w; ++i) {
            // The band's source lines for the rows a little ahead are asked for early: the
            // hardware cannot guess this pattern.
            if (i % Every == 0 && i + Ahead < m.w)
                prefetchRun(m.origin + (i + Ahead) * m.across + j0 * m.down, m.down, count);
            moveRowRun<Bytes>(dst->bits + stride * std::size_t(i) + Bytes * std::size_t(j0),
                              m.origin + i * m.across + j0 * m.down, m, i, count, j0 + count == m.h);
        }
    }
    for (std::int32_t i = 0; i < m.w; ++i) std::memset(dst->bits + stride * std::size_t(i) + used, 0, stride - used);
}

void movePixels(const DibHandle *src, DibHandle *dst, unsigned q) {
    unsigned bits = dibHeader(src).biBitCount;
    const Walk m = walkFor(src, q, bits >= 8 ? bits / 8 : 0);
    switch (bits) {
    case 1: moveBits(m, dst); break;
    case 4: moveNibbles(m, dst); break;
    case 8: moveWhole<1>(m, dst); break;
    case 16: moveWhole<2>(m, dst); break;
    case 24: moveWhole<3>(m, dst); break;
    case 32: moveWhole<4>(m, dst); break;
    default: break;
    }
}

// Bit and nibble movers OR into a cleared block; the others write every byte themselves.
bool writesEveryByte(unsigned bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// The quarter-turned image of a plain source; null on failure.
DibPtr quarterTurned(const DibHandle *src, unsigned q) {
    const BitmapInfoHeader &h = dibHeader(src);
    std::uint32_t imageBytes = 0;
    if (!dibImageBytes(h.biHeight, h.biWidth, h.biBitCount, &imageBytes)) return fail(ErrOutOfMemory);
    DibPtr turned = allocDib(src->headerBytes, imageBytes);
    if (!turned) return nullptr;
    std::memcpy(turned->block, src->block, src->headerBytes);
    if (!writesEveryByte(h.biBitCount)) std::memset(turned->bits, 0, imageBytes);
    BitmapInfoHeader &t = dibHeader(turned.get());
    t.biWidth = h.biHeight;
    t.biHeight = h.biWidth;
    t.biSizeImage = 0;
    movePixels(src, turned.get(), q);
    return turned;
}

} // namespace

bool turnDib(DibHandle *dib, std::int32_t degrees) {
    if (!dib) return fail(ErrNoImage);
    unsigned q = quarterTurns(degrees);
    if (q == 0) {
        setError(ErrNoTurn); // not a failure: nothing turns, and the word says why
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

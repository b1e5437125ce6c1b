// Expansion of BI_RLE8 / BI_RLE4 streams into plain bottom-up rows.
//
// Tolerances, since real files from other programs use more of the format than our encoder:
// - the delta escape (0, 2, dx, dy) moves the position right and up; skipped pixels stay 0;
// - a line or bitmap ended early leaves the rest of the row (and the rows not reached) 0;
// - pixels beyond the bytes a row codes are dropped rather than spilled into the next row;
// - a stream that ends without end of bitmap, or with one stray byte, ends there.
// Refused with ErrRleDecode: pixels addressed above the top row, and an absolute block or a
// delta whose bytes run past the end of the stream.
#include <algorithm>
#include <cstring>

#include "core/error.h"
#include "dib/rle.h"

namespace tessel {
namespace {

struct RleTarget {
    std::uint8_t *bits;
    std::uint32_t stride;
    std::int64_t height;
    std::uint64_t capacity; // pixels a row codes: width (RLE8), or whole bytes x 2 (RLE4)
    bool four;
    std::int64_t row = 0;
    std::uint64_t col = 0;
};

inline void setNibble(std::uint8_t *row, std::uint64_t pos, unsigned value) {
    std::uint8_t &b = row[pos / 2];
    b = (pos & 1) ? std::uint8_t((b & 0xF0) | (value & 0x0F)) : std::uint8_t((b & 0x0F) | (value << 4));
}

// Pixels that fit in the current row from the current column on, out of n.
inline std::uint64_t fitting(const RleTarget &t, std::uint64_t n) {
    return t.col >= t.capacity ? 0 : std::min(n, t.capacity - t.col);
}

// n pixels alternating the high and the low nibble of v (RLE8: n times v).
void writeRun(RleTarget &t, std::uint64_t n, std::uint8_t v) {
    std::uint8_t *row = t.bits + std::size_t(t.stride) * std::size_t(t.row);
    std::uint64_t count = fitting(t, n), pos = t.col;
    t.col += n;
    if (!t.four) {
        std::memset(row + pos, v, count);
        return;
    }
    if ((pos & 1) && count) {
        setNibble(row, pos++, v >> 4);
        --count;
        v = std::uint8_t((v << 4) | (v >> 4)); // the next pixel starts a byte with v's low nibble
    }
    std::memset(row + pos / 2, v, count / 2);
    if (count & 1) setNibble(row, pos + count - 1, v >> 4);
}

// n pixels taken from bytes (RLE4: high nibble first).
void writeAbsolute(RleTarget &t, std::uint64_t n, const std::uint8_t *bytes) {
    std::uint8_t *row = t.bits + std::size_t(t.stride) * std::size_t(t.row);
    std::uint64_t count = fitting(t, n), pos = t.col;
    t.col += n;
    if (!t.four) {
        std::memcpy(row + pos, bytes, count);
        return;
    }
    if (!(pos & 1)) {
        std::memcpy(row + pos / 2, bytes, count / 2);
        if (count & 1) setNibble(row, pos + count - 1, bytes[count / 2] >> 4);
        return;
    }
    for (std::uint64_t k = 0; k < count; ++k)
        setNibble(row, pos + k, (k & 1) ? bytes[k / 2] & 0x0F : bytes[k / 2] >> 4);
}

// Decodes the whole stream into a zeroed pixel area; false for a stream that would overrun.
bool decodeStream(RleTarget &t, const std::uint8_t *p, const std::uint8_t *end) {
    while (end - p >= 2) {
        const std::uint8_t first = p[0], second = p[1];
        p += 2;
        if (first > 0) {
            if (t.row >= t.height) return false;
            writeRun(t, first, second);
            continue;
        }
        if (second == 0) { // end of line
            ++t.row;
            t.col = 0;
        } else if (second == 1) { // end of bitmap
            return true;
        } else if (second == 2) { // delta
            if (end - p < 2) return false;
            t.col += p[0];
            t.row += p[1];
            p += 2;
        } else { // absolute block, padded to an even number of bytes
            const std::size_t bytes = t.four ? (second + 1u) / 2 : second;
            if (std::size_t(end - p) < bytes || t.row >= t.height) return false;
            writeAbsolute(t, second, p);
            p += std::min<std::size_t>(bytes + (bytes & 1), std::size_t(end - p));
        }
    }
    return true;
}

} // namespace

bool expandRle(DibHandle *dib) {
    if (!dib) return fail(ErrNoImage);
    const BitmapInfoHeader &h = dibHeader(dib);
    if (h.biCompression != BiRle8 && h.biCompression != BiRle4) return true;
    if (!isRle(h)) return fail(ErrRleBitCount);
    std::uint32_t imageBytes = 0;
    if (!dibImageBytes(h.biWidth, h.biHeight, h.biBitCount, &imageBytes)) return fail(ErrOutOfMemory);
    // Zero pages: a short stream that skips most of a large picture costs only what it writes.
    DibPtr plain = allocZeroedDib(dib->headerBytes, imageBytes);
    if (!plain) return false;
    std::memcpy(plain->block, dib->block, dib->headerBytes);

    const bool four = h.biBitCount == 4;
    RleTarget t{plain->bits, dibStride(h.biWidth, h.biBitCount), h.biHeight,
                four ? (std::uint64_t(h.biWidth) + 1) / 2 * 2 : std::uint64_t(h.biWidth), four};
    if (!decodeStream(t, dib->bits, dib->bits + dib->imageBytes)) return fail(ErrRleDecode);
    BitmapInfoHeader &ph = dibHeader(plain.get());
    ph.biCompression = BiRgb;
    ph.biSizeImage = imageBytes;
    ph.biClrUsed = paletteEntries(ph);
    adoptDib(dib, std::move(plain));
    return true;
}

} // namespace tessel

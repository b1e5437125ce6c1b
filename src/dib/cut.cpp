// Cutting a rectangle out of an image, optionally mirrored, into a new image.
//
// A 16/32-bit bit-field source keeps biCompression 3 in the cut: the cut keeps the source's
// masks and header part, so marking it BI_RGB would make readers skip the masks and take them
// for colours, and read the pixels in the default layout.
#include "dib/cut.h"

#include <cstdlib>
#include <cstring>

#include "core/error.h"
#include "dib/rle.h"

namespace tessel {
namespace {

struct Span {
    std::int32_t start, length; // wrapped start, size after clamping (negative = mirrored)
};

// Position wraps into [0, size); length 0 or beyond the edge runs to the edge, both ways.
Span clampSpan(std::int32_t pos, std::int32_t length, std::int32_t size) {
    std::int64_t start = std::int64_t(pos) % size;
    if (start < 0) start += size;
    const std::int64_t rest = size - start;
    std::int64_t n = length;
    if (n == 0 || n > rest) n = rest;
    if (n < -rest) n = -rest;
    return Span{std::int32_t(start), std::int32_t(n)};
}

template <unsigned Bytes> void copyBytePixels(std::uint8_t *dst, const std::uint8_t *src, std::int32_t n, bool mirror) {
    if (!mirror) {
        std::memcpy(dst, src, std::size_t(n) * Bytes);
        return;
    }
    for (std::int32_t k = 0; k < n; ++k)
        std::memcpy(dst + std::size_t(k) * Bytes, src + std::size_t(n - 1 - k) * Bytes, Bytes);
}

// 1- and 4-bit pixels into a zeroed row.
template <unsigned Bits>
void copySubBytePixels(std::uint8_t *dst, const std::uint8_t *src, std::int32_t x, std::int32_t n, bool mirror) {
    constexpr unsigned PerByte = 8 / Bits, Mask = (1u << Bits) - 1;
    for (std::int32_t k = 0; k < n; ++k) {
        const std::uint32_t from = std::uint32_t(mirror ? x + n - 1 - k : x + k);
        const unsigned shiftFrom = (PerByte - 1 - from % PerByte) * Bits;
        const unsigned shiftTo = (PerByte - 1 - std::uint32_t(k) % PerByte) * Bits;
        dst[std::uint32_t(k) / PerByte] |= std::uint8_t(((src[from / PerByte] >> shiftFrom) & Mask) << shiftTo);
    }
}

// Bytes of a row the copy fills whole; the rest is cleared first (sub-byte pixels are ORed into
// a cleared row, and rows of depths no pixel copy serves stay zero).
std::size_t wholeBytes(unsigned bits, std::int32_t n) {
    bool bytePixels = bits == 8 || bits == 16 || bits == 24 || bits == 32;
    return bytePixels ? std::size_t(n) * (bits / 8) : 0;
}

// One row: n pixels from column x of src (mirrored: taken right to left), padding zeroed.
void copyRow(std::uint8_t *dst, const std::uint8_t *src, unsigned bits, std::uint32_t stride, std::int32_t x,
             std::int32_t n, bool mirror) {
    const std::size_t used = wholeBytes(bits, n);
    std::memset(dst + used, 0, stride - used);
    const std::size_t at = std::size_t(x) * (bits / 8);
    switch (bits) {
    case 1: copySubBytePixels<1>(dst, src, x, n, mirror); break;
    case 4: copySubBytePixels<4>(dst, src, x, n, mirror); break;
    case 8: copyBytePixels<1>(dst, src + at, n, mirror); break;
    case 16: copyBytePixels<2>(dst, src + at, n, mirror); break;
    case 24: copyBytePixels<3>(dst, src + at, n, mirror); break;
    case 32: copyBytePixels<4>(dst, src + at, n, mirror); break;
    default: break; // other depths move no pixels: the row stays zero
    }
}

} // namespace

DibPtr cutDib(const DibHandle *source, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    PlainDib plain;
    if (!plainPixels(source, &plain)) return nullptr;
    const DibHandle *src = plain.dib;
    const BitmapInfoHeader &sh = dibHeader(src);
    const Span cols = clampSpan(x, width, sh.biWidth), rows = clampSpan(y, height, sh.biHeight);
    const std::int32_t w = std::abs(cols.length), h = std::abs(rows.length);
    std::uint32_t imageBytes = 0;
    if (!dibImageBytes(w, h, sh.biBitCount, &imageBytes)) return fail(ErrOutOfMemory);
    DibPtr cut = allocDib(src->headerBytes, imageBytes);
    if (!cut) return nullptr;
    std::memcpy(cut->block, src->block, src->headerBytes);
    BitmapInfoHeader &ch = dibHeader(cut.get());
    ch.biSize = 40;
    ch.biWidth = w;
    ch.biHeight = h;
    ch.biCompression = hasMasks(sh) ? BiBitfields : BiRgb;
    ch.biSizeImage = imageBytes;

    const std::uint32_t stride = dibStride(cut.get());
    for (std::int32_t j = 0; j < h; ++j) {
        const std::int32_t fromTop = rows.length > 0 ? rows.start + h - 1 - j : rows.start + j;
        copyRow(dibRow(cut.get(), j), dibRow(src, sh.biHeight - 1 - fromTop), sh.biBitCount, stride, cols.start, w,
                cols.length < 0);
    }
    if (plain.owned) {
        plain.owned.reset();
        if (!compressRle(cut.get())) return nullptr;
    }
    return cut;
}

} // namespace tessel

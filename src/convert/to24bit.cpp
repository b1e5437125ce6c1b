// Conversion of any image to uncompressed 24-bit blue-green-red, in place.
//
// Kernels work one row at a time and are chosen once by bit depth. They read pixels as the pixel
// reader does (dib/pixel.h: its colour table and channel wideners), specialised to write four
// bytes a pixel: paletted pixels through the 256-entry table, 16-bit pixels through a table of
// all 65536 values, 32-bit pixels through the wideners.
#include "convert/to24bit.h"

#include <algorithm>
#include <cstring>

#include "core/error.h"
#include "dib/pixel.h"
#include "dib/rle.h"

namespace tessel {
namespace {

struct Source {
    std::uint32_t colours[256]; // blue | green << 8 | red << 16
    ChannelWideners channels;
    Array<std::uint32_t> wide; // 16 bits: every pixel value's colour
};

inline void put3(std::uint8_t *dst, std::uint32_t bgr) {
    dst[0] = std::uint8_t(bgr);
    dst[1] = std::uint8_t(bgr >> 8);
    dst[2] = std::uint8_t(bgr >> 16);
}

// Writes a row of colours: four bytes at a time (the fourth is overwritten by the next pixel,
// or by the next row or the padding, which come later), three for the last pixel.
template <typename Colour> inline void emitRow(std::uint8_t *dst, std::int32_t width, Colour colour) {
    std::int32_t x = 0;
    for (; x + 1 < width; ++x, dst += 3) {
        const std::uint32_t bgr = colour(x);
        std::memcpy(dst, &bgr, 4);
    }
    put3(dst, colour(x));
}

void row1(const Source &s, const std::uint8_t *src, std::uint8_t *dst, std::int32_t width) {
    emitRow(dst, width, [&](std::int32_t x) { return s.colours[indexAt<1>(src, x)]; });
}

void row4(const Source &s, const std::uint8_t *src, std::uint8_t *dst, std::int32_t width) {
    emitRow(dst, width, [&](std::int32_t x) { return s.colours[indexAt<4>(src, x)]; });
}

void row8(const Source &s, const std::uint8_t *src, std::uint8_t *dst, std::int32_t width) {
    emitRow(dst, width, [&](std::int32_t x) { return s.colours[indexAt<8>(src, x)]; });
}

void row16(const Source &s, const std::uint8_t *src, std::uint8_t *dst, std::int32_t width) {
    emitRow(dst, width, [&](std::int32_t x) { return s.wide[src[2 * x] | src[2 * x + 1] << 8]; });
}

void row32(const Source &s, const std::uint8_t *src, std::uint8_t *dst, std::int32_t width) {
    emitRow(dst, width, [&](std::int32_t x) {
        std::uint32_t p;
        std::memcpy(&p, src + 4 * std::size_t(x), 4);
        const ChannelWideners &c = s.channels;
        return std::uint32_t(c.blue(p) | c.green(p) << 8 | c.red(p) << 16);
    });
}

// 8-8-8 in the low three bytes: the widening is the identity, so the bytes are copied.
void row32Plain(const Source &, const std::uint8_t *src, std::uint8_t *dst, std::int32_t width) {
    emitRow(dst, width, [&](std::int32_t x) {
        std::uint32_t p;
        std::memcpy(&p, src + 4 * std::size_t(x), 4);
        return p;
    });
}

using RowKernel = void (*)(const Source &, const std::uint8_t *, std::uint8_t *, std::int32_t);

void loadColours(const DibHandle *dib, Source &s) {
    RgbQuad table[256];
    loadPalette(dib, table);
    for (std::uint32_t i = 0; i < 256; ++i)
        s.colours[i] = std::uint32_t(table[i].blue | table[i].green << 8 | table[i].red << 16);
}

// The colour of every 16-bit value, so that a pixel is one lookup.
bool loadWide(Source &s) {
    s.wide = allocArray<std::uint32_t>(65536, false);
    if (!s.wide) return fail(ErrOutOfMemory);
    const ChannelWideners &c = s.channels;
    for (std::uint32_t p = 0; p < 65536; ++p) s.wide[p] = std::uint32_t(c.blue(p) | c.green(p) << 8 | c.red(p) << 16);
    return true;
}

// Chooses the row kernel and fills what it reads; null with the error set on failure.
RowKernel prepare(const DibHandle *dib, Source &s) {
    const unsigned bits = dibHeader(dib).biBitCount;
    if (bits <= 8) {
        loadColours(dib, s);
        return bits == 1 ? row1 : bits == 4 ? row4 : row8;
    }
    s.channels = channelWideners(dib);
    const ChannelWideners &c = s.channels;
    if (bits == 32 && c.red.mask == 0xFF0000 && c.green.mask == 0xFF00 && c.blue.mask == 0xFF && c.red.shift == 16 &&
        c.green.shift == 8)
        return row32Plain;
    if (bits == 32) return row32;
    return loadWide(s) ? row16 : nullptr;
}

bool convertRows(const DibHandle *src, DibHandle *dst) {
    Source s;
    const RowKernel kernel = prepare(src, s);
    if (!kernel) return false;
    const BitmapInfoHeader &h = dibHeader(src);
    const std::uint32_t stride = dibStride(dst), used = std::uint32_t(h.biWidth) * 3;
    for (std::int32_t y = 0; y < h.biHeight; ++y) {
        std::uint8_t *out = dibRow(dst, y);
        kernel(s, dibRow(src, y), out, h.biWidth);
        std::memset(out + used, 0, stride - used);
    }
    return true;
}

} // namespace

bool convertTo24Bit(DibHandle *dib) {
    if (!dib) return fail(ErrNoImage);
    const BitmapInfoHeader &h = dibHeader(dib);
    if (h.biBitCount == 24 || h.biBitCount == 0) return true;
    if (!isDibBitCount(h.biBitCount)) return fail(ErrBadBitCount);
    std::uint32_t imageBytes = 0;
    if (!dibImageBytes(h.biWidth, h.biHeight, 24, &imageBytes)) return fail(ErrOutOfMemory);
    DibPtr out = allocDib(40, imageBytes);
    if (!out) return false;
    PlainDib plain;
    if (!plainPixels(dib, &plain)) return false;
    BitmapInfoHeader &oh = dibHeader(out.get());
    std::memcpy(&oh, &dibHeader(plain.dib), sizeof oh);
    oh.biBitCount = 24;
    oh.biCompression = BiRgb;
    oh.biClrUsed = 0;
    oh.biSizeImage = imageBytes;
    if (!convertRows(plain.dib, out.get())) return false;
    plain.owned.reset();
    adoptDib(dib, std::move(out));
    return true;
}

} // namespace tessel

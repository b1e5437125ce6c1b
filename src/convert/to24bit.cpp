// Conversion of any image to uncompressed 24-bit blue-green-red, in place.
//
// Kernels work one row at a time and are chosen once by bit depth. Paletted pixels go
// through a 256-entry table (indices beyond the colour table read as black); bit-field
// channels of up to 8 bits go through a table of their widened values, wider ones are widened
// per pixel. A channel with a zero mask, or a shift of 32 or more, reads as 0.
#include "convert/to24bit.h"

#include <cstring>

#include "dib/pixel.h"
#include "dib/rle.h"
#include "hostapi/error_state.h"

namespace tessel {
namespace {

struct Channel {
    std::uint32_t mask = 0, max = 0;
    unsigned shift = 0;
    std::uint8_t table[256] = {};

    std::uint8_t operator()(std::uint32_t pixel) const {
        const std::uint32_t v = (pixel & mask) >> shift;
        return max < 256 ? table[v] : widenChannel(pixel, mask, shift);
    }
};

Channel makeChannel(std::uint32_t mask, unsigned shift) {
    Channel c;
    if (shift >= 32 || (mask >> shift) == 0) return c; // reads as 0 through table[0]
    c.mask = mask;
    c.shift = shift;
    c.max = mask >> shift;
    if (c.max < 256)
        for (std::uint32_t v = 0; v <= c.max; ++v) c.table[v] = std::uint8_t(std::uint32_t(255.0 / c.max * v + 0.5));
    return c;
}

struct Source {
    std::uint32_t colours[256]; // blue | green << 8 | red << 16
    Channel red, green, blue;
};

inline void put3(std::uint8_t *dst, std::uint32_t bgr) {
    dst[0] = std::uint8_t(bgr);
    dst[1] = std::uint8_t(bgr >> 8);
    dst[2] = std::uint8_t(bgr >> 16);
}

void row1(const Source &s, const std::uint8_t *src, std::uint8_t *dst, std::int32_t width) {
    for (std::int32_t x = 0; x < width; ++x, dst += 3) put3(dst, s.colours[(src[x >> 3] >> (7 - (x & 7))) & 1]);
}

void row4(const Source &s, const std::uint8_t *src, std::uint8_t *dst, std::int32_t width) {
    for (std::int32_t x = 0; x < width; ++x, dst += 3) put3(dst, s.colours[x & 1 ? src[x >> 1] & 0x0F : src[x >> 1] >> 4]);
}

void row8(const Source &s, const std::uint8_t *src, std::uint8_t *dst, std::int32_t width) {
    for (std::int32_t x = 0; x < width; ++x, dst += 3) put3(dst, s.colours[src[x]]);
}

void row16(const Source &s, const std::uint8_t *src, std::uint8_t *dst, std::int32_t width) {
    for (std::int32_t x = 0; x < width; ++x, src += 2, dst += 3) {
        const std::uint32_t p = std::uint32_t(src[0] | src[1] << 8);
        dst[0] = s.blue(p);
        dst[1] = s.green(p);
        dst[2] = s.red(p);
    }
}

void row32(const Source &s, const std::uint8_t *src, std::uint8_t *dst, std::int32_t width) {
    for (std::int32_t x = 0; x < width; ++x, src += 4, dst += 3) {
        std::uint32_t p;
        std::memcpy(&p, src, 4);
        dst[0] = s.blue(p);
        dst[1] = s.green(p);
        dst[2] = s.red(p);
    }
}

// 8-8-8 in the low three bytes: the widening is the identity, so the bytes are copied.
void row32Plain(const Source &, const std::uint8_t *src, std::uint8_t *dst, std::int32_t width) {
    for (std::int32_t x = 0; x < width; ++x, src += 4, dst += 3) std::memcpy(dst, src, 3);
}

using RowKernel = void (*)(const Source &, const std::uint8_t *, std::uint8_t *, std::int32_t);

void loadColours(const DibHandle *dib, Source &s) {
    std::memset(s.colours, 0, sizeof s.colours);
    const std::uint32_t n = std::min(colourTableEntries(dib), 256u);
    const RgbQuad *table = dibPalette(dib);
    for (std::uint32_t i = 0; i < n; ++i)
        s.colours[i] = std::uint32_t(table[i].blue | table[i].green << 8 | table[i].red << 16);
}

RowKernel prepare(const DibHandle *dib, Source &s) {
    const unsigned bits = dibHeader(dib).biBitCount;
    if (bits <= 8) {
        loadColours(dib, s);
        return bits == 1 ? row1 : bits == 4 ? row4 : row8;
    }
    const ChannelMasks m = channelMasks(dib);
    if (bits == 32 && m.red == 0xFF0000 && m.green == 0xFF00 && m.blue == 0xFF && m.redShift == 16 && m.greenShift == 8)
        return row32Plain;
    s.red = makeChannel(m.red, m.redShift);
    s.green = makeChannel(m.green, m.greenShift);
    s.blue = makeChannel(m.blue, 0);
    return bits == 16 ? row16 : row32;
}

void convertRows(const DibHandle *src, DibHandle *dst) {
    Source s;
    const RowKernel kernel = prepare(src, s);
    const BitmapInfoHeader &h = dibHeader(src);
    const std::uint32_t stride = dibStride(dst), used = std::uint32_t(h.biWidth) * 3;
    for (std::int32_t y = 0; y < h.biHeight; ++y) {
        std::uint8_t *out = dibRow(dst, y);
        kernel(s, dibRow(src, y), out, h.biWidth);
        std::memset(out + used, 0, stride - used);
    }
}

bool convertible(unsigned bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 32; }

} // namespace

bool convertTo24Bit(DibHandle *dib) {
    if (!dib) {
        setError(ErrNoImage);
        return false;
    }
    const BitmapInfoHeader &h = dibHeader(dib);
    if (h.biBitCount == 24 || h.biBitCount == 0) return true;
    if (!convertible(h.biBitCount)) {
        setError(ErrBadBitCount);
        return false;
    }
    std::uint32_t imageBytes = 0;
    if (!dibImageBytes(h.biWidth, h.biHeight, 24, &imageBytes)) {
        setError(ErrOutOfMemory);
        return false;
    }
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
    convertRows(plain.dib, out.get());
    plain.owned.reset();
    adoptDib(dib, std::move(out));
    return true;
}

} // namespace tessel

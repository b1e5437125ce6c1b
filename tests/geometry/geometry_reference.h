// The straightforward quarter turn, turn by angle and paste, one pixel at a time, kept here as the reference
// the fast workers must match byte for byte. Also small builders of random images of any depth.
// Which rectangle a paste covers and how many quarters a turn makes are not worked out here:
// the tests state them as literal answers, so the workers' rules are not checked against a copy.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "convert/to24bit.h"
#include "core/dib.h"
#include "core/error.h"
#include "dib/cut.h"
#include "dib/rle.h"
#include "geometry/geometry.h"

namespace reference {

using namespace tessel;

// A width x height image of the given depth filled with random bytes (padding included); 16-
// and 32-bit images get bit-field masks when bitfields is set, palette images a random table.
inline DibPtr randomDib(std::int32_t width, std::int32_t height, std::uint16_t bits, unsigned seed,
                        bool bitfields = false) {
    BitmapInfoHeader h{40, width, height, 1, bits, bitfields ? BiBitfields : BiRgb, 0, 2835, 1417, 0, 0};
    std::vector<std::uint8_t> part(40 + 12 + 4 * 256, 0);
    std::mt19937 noise(seed);
    for (std::size_t i = 40; i < part.size(); ++i) part[i] = std::uint8_t(noise());
    if (bitfields) {
        const std::uint32_t masks16[3] = {0xF800, 0x07E0, 0x001F}, masks32[3] = {0xFF0000, 0xFF00, 0xFF};
        std::memcpy(part.data() + 40, bits == 16 ? masks16 : masks32, 12);
    }
    std::memcpy(part.data(), &h, sizeof h);
    DibPtr dib = createDib(part.data(), nullptr, part.size());
    if (dib)
        for (std::uint32_t i = 0; i < dib->imageBytes; ++i) dib->bits[i] = std::uint8_t(noise());
    return dib;
}

// Same header size, pixel size and every byte of the block.
inline bool sameDib(const DibHandle *a, const DibHandle *b) {
    return a->headerBytes == b->headerBytes && a->imageBytes == b->imageBytes &&
           std::memcmp(a->block, b->block, std::size_t(a->headerBytes) + a->imageBytes) == 0;
}

namespace turn {

struct Mapping {
    unsigned q;
    std::int32_t w, h;
    std::int32_t row(std::int32_t, std::int32_t j) const { return q == 1 ? j : h - 1 - j; }
    std::int32_t column(std::int32_t i, std::int32_t) const { return q == 1 ? w - 1 - i : i; }
};

inline void moveBits(const DibHandle *src, DibHandle *dst, const Mapping &m) {
    for (std::int32_t i = 0; i < m.w; ++i) {
        std::uint8_t *out = dibRow(dst, i);
        for (std::int32_t j = 0; j < m.h; ++j) {
            std::int32_t c = m.column(i, j);
            if (dibRow(src, m.row(i, j))[c >> 3] & (0x80 >> (c & 7))) out[j >> 3] |= std::uint8_t(0x80 >> (j & 7));
        }
    }
}

inline void moveNibbles(const DibHandle *src, DibHandle *dst, const Mapping &m) {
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

inline void moveWhole(const DibHandle *src, DibHandle *dst, const Mapping &m, std::size_t bytes) {
    for (std::int32_t i = 0; i < m.w; ++i)
        for (std::int32_t j = 0; j < m.h; ++j)
            std::memcpy(dibRow(dst, i) + bytes * std::size_t(j),
                        dibRow(src, m.row(i, j)) + bytes * std::size_t(m.column(i, j)), bytes);
}

inline void movePixels(const DibHandle *src, DibHandle *dst, const Mapping &m) {
    switch (dibHeader(src).biBitCount) {
    case 1: moveBits(src, dst, m); break;
    case 4: moveNibbles(src, dst, m); break;
    case 8:
    case 16:
    case 24:
    case 32: moveWhole(src, dst, m, dibHeader(src).biBitCount / 8u); break;
    default: break;
    }
}

inline DibPtr quarterTurned(const DibHandle *src, unsigned q) {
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

} // namespace turn

// Turns by q quarter turns (1, 2 or 3), the count the caller derived from its angle.
inline bool turnDib(DibHandle *dib, unsigned q) {
    const BitmapInfoHeader &h = dibHeader(dib);
    DibPtr turned;
    if (q == 2) {
        turned = cutDib(dib, 0, 0, -h.biWidth, -h.biHeight);
    } else {
        PlainDib plain;
        if (!plainPixels(dib, &plain)) return false;
        turned = turn::quarterTurned(plain.dib, q);
        if (turned && plain.owned && !compressRle(turned.get())) return false;
    }
    if (!turned) return false;
    adoptDib(dib, std::move(turned));
    return true;
}

namespace paste {

struct PasteContext {
    std::uint32_t destPixel, sourcePixel;
    std::int32_t param;
    std::int32_t left, top, right, bottom;
    std::int32_t destX, destY, sourceX, sourceY;
    const DibHandle *mask;
};

inline std::uint32_t channel(std::uint32_t pixel, int c) { return pixel >> (8 * c) & 0xFF; }

inline std::uint32_t blend(std::uint32_t d, std::uint32_t s, std::uint32_t a) {
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c) out |= (channel(d, c) * a + channel(s, c) * (100 - a)) / 100 << (8 * c);
    return out;
}

inline std::uint32_t pasteCopy(const PasteContext &c) { return c.sourcePixel; }
inline std::uint32_t pasteBlend(const PasteContext &c) {
    return blend(c.destPixel, c.sourcePixel, std::uint32_t(c.param));
}
inline std::uint32_t pasteColorKey(const PasteContext &c) {
    return c.sourcePixel == std::uint32_t(c.param) ? c.destPixel : c.sourcePixel;
}
inline std::uint32_t pasteEdgeFade(const PasteContext &c) {
    std::int64_t dist =
        std::min({std::llabs(std::int64_t(c.destX) - c.left), std::llabs(std::int64_t(c.destX) - c.right),
                  std::llabs(std::int64_t(c.destY) - c.top), std::llabs(std::int64_t(c.destY) - c.bottom)});
    std::int64_t e = c.param;
    if (dist >= e) return c.sourcePixel;
    return blend(c.destPixel, c.sourcePixel, std::uint32_t(100 - ((dist + 1) * 100) / (e + 1)));
}
inline std::uint32_t pasteAlphaMask(const PasteContext &c) {
    if (!c.mask) return c.sourcePixel;
    const BitmapInfoHeader &m = dibHeader(c.mask);
    std::uint32_t alpha = dibRow(c.mask, m.biHeight - 1 - c.sourceY)[c.sourceX];
    std::uint32_t out = 0;
    for (int k = 0; k < 3; ++k)
        out |= (channel(c.sourcePixel, k) * alpha + channel(c.destPixel, k) * (255 - alpha)) / 255 << (8 * k);
    return out;
}

using Combiner = std::uint32_t (*)(const PasteContext &);

// The rectangle a request comes to: clipped to both images (negative sizes mirror), and the
// unclipped rectangle's last column and row; or the error that refuses it.
struct Span {
    std::int32_t x, y, width, height, sx, sy;
};
struct Plan {
    Span span;
    std::int32_t right, bottom;
    ErrorCode error = ErrNone;
};

inline std::uint32_t packAt(const DibHandle *dib, std::int32_t x, std::int32_t displayedY) {
    const std::uint8_t *p = dibRow(dib, dibHeader(dib).biHeight - 1 - displayedY) + 3 * std::size_t(x);
    return std::uint32_t(p[2]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[0]) << 16;
}

template <Combiner combine>
void runPaste(DibHandle *dst, const DibHandle *src, const Span &s, const PasteContext &base) {
    std::int32_t w = std::abs(s.width), h = std::abs(s.height);
    for (std::int32_t k = 0; k < h; ++k) {
        std::int32_t dy = s.y + k, sy = s.height > 0 ? s.sy + k : s.sy + h - 1 - k;
        std::uint8_t *out = dibRow(dst, dibHeader(dst).biHeight - 1 - dy);
        for (std::int32_t m = 0; m < w; ++m) {
            std::int32_t dx = s.x + m, sx = s.width > 0 ? s.sx + m : s.sx + w - 1 - m;
            PasteContext c = base;
            c.destPixel = packAt(dst, dx, dy);
            c.sourcePixel = packAt(src, sx, sy);
            c.destX = dx, c.destY = dy, c.sourceX = sx, c.sourceY = sy;
            std::uint32_t v = combine(c);
            std::uint8_t *p = out + 3 * std::size_t(dx);
            p[0] = std::uint8_t(v >> 16), p[1] = std::uint8_t(v >> 8), p[2] = std::uint8_t(v);
        }
    }
}

using PasteLoop = void (*)(DibHandle *, const DibHandle *, const Span &, const PasteContext &);
constexpr PasteLoop pasteLoops[] = {runPaste<pasteCopy>, runPaste<pasteBlend>, runPaste<pasteColorKey>,
                                    runPaste<pasteEdgeFade>, runPaste<pasteAlphaMask>};

} // namespace paste

// The paste of a request whose outcome the caller states: the plan's error, or its rectangle
// combined pixel by pixel.
inline bool pasteDib(DibHandle *destination, const DibHandle *source, const PasteRequest &request,
                     const paste::Plan &plan) {
    if (plan.error) {
        setError(plan.error);
        return false;
    }
    const paste::Span &span = plan.span;
    std::int32_t mode = request.mode >= 0 && request.mode <= 4 ? request.mode : 0;
    // The combiners' one parameter: the blend's percentage, the key packed as the pixels are
    // (red in the low byte), the fade's width.
    const BgrPixel key = request.colourKey;
    const std::int32_t param = mode == 1   ? request.blendPercent
                               : mode == 2 ? std::int32_t(key.red | key.green << 8 | key.blue << 16)
                                           : request.fadeWidth;
    paste::PasteContext base{0, 0, param, request.x, request.y, plan.right, plan.bottom, 0, 0, 0, 0, request.mask};
    DibPtr copy = copyDib(source);
    if (!copy || !convertTo24Bit(copy.get()) || !convertTo24Bit(destination)) return false;
    paste::pasteLoops[mode](destination, copy.get(), span, base);
    return true;
}

namespace angle {

// One pixel of the turned image at (x, y): its source position in double precision, then
// 13-bit fixed point, the four neighbours (the background outside the source) blended.
struct Sampler {
    const DibHandle *src;
    std::int32_t w, h;
    std::size_t stride;
    double co, si, x0, y0, rx, ry;
    std::uint8_t background[3];
};

inline const std::uint8_t *neighbour(const Sampler &s, std::int32_t x, std::int32_t y) {
    if (x < 0 || x >= s.w || y < 0 || y >= s.h) return s.background;
    return s.src->bits + s.stride * std::size_t(y) + 3 * std::size_t(x);
}

inline void sample(const Sampler &s, std::int32_t x, std::int32_t y, std::uint8_t *out) {
    double X = (s.x0 + x * s.co) - y * s.si;
    double Y = (x * s.si + y * s.co) + s.y0;
    auto fx = std::int32_t(std::trunc(X * 8192 + s.rx)), fy = std::int32_t(std::trunc(Y * 8192 + s.ry));
    std::int32_t gx = fx >> 13, gy = fy >> 13;
    fx -= gx * 8192;
    fy -= gy * 8192;
    if (gx < -1 || gx >= s.w || gy < -1 || gy >= s.h) {
        std::memcpy(out, s.background, 3);
        return;
    }
    const std::uint8_t *n00 = neighbour(s, gx, gy), *n10 = neighbour(s, gx + 1, gy);
    const std::uint8_t *n01 = neighbour(s, gx, gy + 1), *n11 = neighbour(s, gx + 1, gy + 1);
    for (int c = 0; c < 3; ++c) {
        std::int32_t top = (n10[c] * fx + n00[c] * (8192 - fx) + 4096) >> 13;
        std::int32_t bottom = (n11[c] * fx + n01[c] * (8192 - fx) + 4096) >> 13;
        out[c] = std::uint8_t((bottom * fy + top * (8192 - fy) + 4096) >> 13);
    }
}

inline std::int32_t turnedSide(double a, double b) {
    double v = std::trunc(a + b + 0.5);
    return v >= 1 ? std::int32_t(v) : 1;
}

// The turned picture of a 24-bit source by a reduced, non-zero angle in thousandths of a degree.
inline DibPtr turned(const DibHandle *src, std::int32_t a, std::int32_t background) {
    const BitmapInfoHeader &b = dibHeader(src);
    double theta = a * (1.0 / 180000.0) * 3.1415926536, co = std::cos(theta), si = std::sin(theta);
    double W = b.biWidth, H = b.biHeight;
    std::int32_t nw = turnedSide(W * std::fabs(co), H * std::fabs(si));
    std::int32_t nh = turnedSide(W * std::fabs(si), H * std::fabs(co));
    double cxn = (nw - 1) * 0.5, cyn = (nh - 1) * 0.5, cxs = (W - 1) * 0.5, cys = (H - 1) * 0.5;
    double x0 = cxs - cxn * co + cyn * si, y0 = cys - cyn * co - cxn * si;
    DibPtr result = blank24Like(b, nw, nh);
    if (!result) return result;
    auto bg = std::uint32_t(background);
    Sampler s{src,
              b.biWidth,
              b.biHeight,
              dibStride(src),
              co,
              si,
              x0,
              y0,
              x0 >= 0 ? 0.5 : -0.5,
              y0 >= 0 ? 0.5 : -0.5,
              {std::uint8_t(bg), std::uint8_t(bg >> 8), std::uint8_t(bg >> 16)}};
    for (std::int32_t y = 0; y < nh; ++y)
        for (std::int32_t x = 0; x < nw; ++x) sample(s, x, y, dibRow(result.get(), y) + 3 * std::size_t(x));
    return result;
}

} // namespace angle

} // namespace reference

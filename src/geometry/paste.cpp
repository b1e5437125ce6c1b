// Paste: a rectangle of a source onto a destination through one of five combiners. The
// destination becomes 24-bit; the source is read from a 24-bit copy, so an image pasted onto
// itself sees its unchanged picture.
#include <algorithm>
#include <cstdlib>

#include "convert/to24bit.h"
#include "geometry/geometry.h"
#include "hostapi/error_state.h"

namespace tessel {
namespace {

// Packed pixels hold red in bits 0-7, green 8-15, blue 16-23.
struct PasteContext {
    std::uint32_t destPixel, sourcePixel;
    std::int32_t param;
    std::int32_t left, top, right, bottom; // the unclipped rectangle, inclusive
    std::int32_t destX, destY, sourceX, sourceY;
    const DibHandle *mask;
};

std::uint32_t channel(std::uint32_t pixel, int c) { return pixel >> (8 * c) & 0xFF; }

std::uint32_t blend(std::uint32_t d, std::uint32_t s, std::uint32_t a) {
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c) out |= (channel(d, c) * a + channel(s, c) * (100 - a)) / 100 << (8 * c);
    return out;
}

std::uint32_t pasteCopy(const PasteContext &c) { return c.sourcePixel; }

std::uint32_t pasteBlend(const PasteContext &c) { return blend(c.destPixel, c.sourcePixel, std::uint32_t(c.param)); }

std::uint32_t pasteColorKey(const PasteContext &c) {
    return c.sourcePixel == std::uint32_t(c.param) ? c.destPixel : c.sourcePixel;
}

std::uint32_t pasteEdgeFade(const PasteContext &c) {
    std::int64_t dist = std::min({std::llabs(std::int64_t(c.destX) - c.left), std::llabs(std::int64_t(c.destX) - c.right),
                                  std::llabs(std::int64_t(c.destY) - c.top), std::llabs(std::int64_t(c.destY) - c.bottom)});
    std::int64_t e = c.param;
    if (dist >= e) return c.sourcePixel;
    return blend(c.destPixel, c.sourcePixel, std::uint32_t(100 - ((dist + 1) * 100) / (e + 1)));
}

std::uint32_t pasteAlphaMask(const PasteContext &c) {
    if (!c.mask) return c.sourcePixel;
    const BitmapInfoHeader &m = dibHeader(c.mask);
    std::uint32_t alpha = dibRow(c.mask, m.biHeight - 1 - c.sourceY)[c.sourceX];
    std::uint32_t out = 0;
    for (int k = 0; k < 3; ++k)
        out |= (channel(c.sourcePixel, k) * alpha + channel(c.destPixel, k) * (255 - alpha)) / 255 << (8 * k);
    return out;
}

using Combiner = std::uint32_t (*)(const PasteContext &);

std::int32_t wrap(std::int32_t v, std::int32_t size) {
    std::int64_t r = std::int64_t(v) % size;
    return std::int32_t(r < 0 ? r + size : r);
}

// Limits a size to what the source offers from its start: 0 or too large takes all of it.
std::int32_t limitSize(std::int32_t size, std::int32_t available) {
    if (size == 0 || size > available) return available;
    return size < -available ? -available : size;
}

// Clips one axis against the destination (pos, size signed as given, source start).
void clipAxis(std::int32_t *pos, std::int32_t *size, std::int32_t *source, std::int32_t limit) {
    std::int64_t p = *pos, n = std::llabs(*size), s = *source;
    if (*size > 0) {
        if (p < 0) s -= p, n += p, p = 0;
        n = std::min<std::int64_t>(n, limit - p);
    } else {
        if (p < 0) n += p, p = 0;
        if (n > limit - p) s += n - (limit - p), n = limit - p;
    }
    *pos = std::int32_t(p);
    *size = std::int32_t(*size > 0 ? n : -n);
    *source = std::int32_t(s);
}

struct Span {
    std::int32_t x, y, width, height, sx, sy; // clipped; signs of width and height mirror
};

std::uint32_t packAt(const DibHandle *dib, std::int32_t x, std::int32_t displayedY) {
    const std::uint8_t *p = dibRow(dib, dibHeader(dib).biHeight - 1 - displayedY) + 3 * std::size_t(x);
    return std::uint32_t(p[2]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[0]) << 16;
}

// The pixel loop, one instance per combiner so that the combiner is inlined into it.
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
// Indexed by mode.
constexpr PasteLoop pasteLoops[] = {runPaste<pasteCopy>, runPaste<pasteBlend>, runPaste<pasteColorKey>,
                                    runPaste<pasteEdgeFade>, runPaste<pasteAlphaMask>};

// A mask must be a plain 8-bit image covering every source pixel the paste reads.
bool maskCovers(const DibHandle *mask, const Span &s) {
    const BitmapInfoHeader &m = dibHeader(mask);
    return m.biBitCount == 8 && !dibIsRle(mask) && m.biWidth >= s.sx + std::abs(s.width) &&
           m.biHeight >= s.sy + std::abs(s.height);
}

// The rectangle after the checks, wrapping, limiting and clipping; false with the error set.
bool planPaste(const BitmapInfoHeader &d, const BitmapInfoHeader &src, const PasteRequest &r, Span *s,
               PasteContext *base) {
    if (r.x >= d.biWidth || r.y >= d.biHeight) {
        setError(ErrPasteOutside);
        return false;
    }
    *s = Span{r.x, r.y, 0, 0, wrap(r.sourceX, src.biWidth), wrap(r.sourceY, src.biHeight)};
    s->width = limitSize(r.width, src.biWidth - s->sx);
    s->height = limitSize(r.height, src.biHeight - s->sy);
    *base = PasteContext{0, 0, r.param, r.x, r.y, 0, 0, 0, 0, 0, 0, r.mask};
    std::int64_t right = std::int64_t(r.x) + std::abs(s->width) - 1, bottom = std::int64_t(r.y) + std::abs(s->height) - 1;
    if (right < 0 || bottom < 0) {
        setError(ErrPasteOutside);
        return false;
    }
    base->right = std::int32_t(right), base->bottom = std::int32_t(bottom);
    clipAxis(&s->x, &s->width, &s->sx, d.biWidth);
    clipAxis(&s->y, &s->height, &s->sy, d.biHeight);
    return true;
}

} // namespace

bool pasteDib(DibHandle *destination, const DibHandle *source, const PasteRequest &request) {
    if (!destination || !source) {
        setError(ErrNoImage);
        return false;
    }
    Span span;
    PasteContext base;
    if (!planPaste(dibHeader(destination), dibHeader(source), request, &span, &base)) return false;
    std::int32_t mode = request.mode >= 0 && request.mode <= 4 ? request.mode : 0;
    if (mode == 4 && request.mask && !maskCovers(request.mask, span)) {
        setError(ErrNoArgument);
        return false;
    }
    DibPtr copy = copyDib(source);
    if (!copy || !convertTo24Bit(copy.get()) || !convertTo24Bit(destination)) return false;
    pasteLoops[mode](destination, copy.get(), span, base);
    return true;
}

} // namespace tessel

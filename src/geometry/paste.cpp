// Paste: a rectangle of a source onto a destination through one of five combiners, each of
// which combines whole runs of a row. The destination becomes 24-bit; a source that is not
// 24-bit, or that is the destination with the two rectangles meeting, is read from a 24-bit
// copy, so an image pasted onto itself sees its unchanged picture.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "convert/to24bit.h"
#include "core/colour.h"
#include "core/error.h"
#include "geometry/geometry.h"
#include "simd/cpu.h"

namespace tessel {
namespace {

// What every combiner knows of the paste.
struct PasteContext {
    std::int32_t blendPercent, fadeWidth;
    BgrPixel colourKey;
    std::int32_t left, top, right, bottom; // the unclipped rectangle, inclusive
    const DibHandle *mask;
    std::uint8_t fadeWeights[256]; // edge fade: the destination's weight at the nearest distances
};

// A run of pixels along one destination row. The combiner reads the source pixels from `in`,
// already in destination order (reversed where the rectangle is mirrored), and combines them
// into `out` in place; both hold stored pixels (blue, green, red). The source column of pixel p
// is sourceX + p * sourceStep.
struct PasteRun {
    std::uint8_t *out;
    const std::uint8_t *in;
    std::int32_t count, destX, destY, sourceX, sourceStep, sourceY;
};

// The longest run a combiner is handed, so that its scratch space fits on the stack.
constexpr std::int32_t RunPixels = 1024;

// The byte loops below are plain loops the compiler widens; each is built for three instruction
// sets and chosen on first use. Their pointers never overlap: sources are never the
// destination, and alpha values are spread into scratch space.

// Each channel byte (d * a + s * (100 - a)) / 100. The sum stays below 2^16, where the
// division is exactly a high-half multiply by 5243 and a shift by 3 (checked for every sum).
TESSEL_LOOP_BODY void blendLoop(std::uint8_t *__restrict out, const std::uint8_t *__restrict in, std::size_t bytes,
                                std::uint32_t a) {
    std::uint16_t wd = std::uint16_t(a), ws = std::uint16_t(100 - a);
    for (std::size_t b = 0; b < bytes; ++b) {
        std::uint16_t sum = std::uint16_t(out[b] * wd + in[b] * ws);
        out[b] = std::uint8_t(std::uint16_t((std::uint32_t(sum) * 5243u) >> 16) >> 3);
    }
}

// Each channel byte (s * alpha + d * (255 - alpha)) / 255, alpha given per byte. The sum is at
// most 65025, where the division is exactly a high-half multiply by 32897 and a shift by 7.
TESSEL_LOOP_BODY void maskLoop(std::uint8_t *__restrict out, const std::uint8_t *__restrict in,
                               const std::uint8_t *__restrict alpha, std::size_t bytes) {
    for (std::size_t b = 0; b < bytes; ++b) {
        std::uint16_t sum = std::uint16_t(in[b] * alpha[b] + out[b] * (255 - alpha[b]));
        out[b] = std::uint8_t(std::uint16_t((std::uint32_t(sum) * 32897u) >> 16) >> 7);
    }
}

constexpr auto blendBytes = WideLoop<blendLoop>::run;
constexpr auto maskBytes = WideLoop<maskLoop>::run;

void pasteCopy(const PasteContext &, const PasteRun &r) { std::memcpy(r.out, r.in, 3 * std::size_t(r.count)); }

void pasteBlend(const PasteContext &c, const PasteRun &r) {
    blendBytes(r.out, r.in, 3 * std::size_t(r.count), std::uint32_t(c.blendPercent));
}

void pasteColorKey(const PasteContext &c, const PasteRun &r) {
    const BgrPixel k = c.colourKey;
    auto keyed = [&](std::int32_t p) {
        const std::uint8_t *s = r.in + 3 * std::size_t(p);
        return s[0] == k.blue && s[1] == k.green && s[2] == k.red;
    };
    for (std::int32_t p = 0; p < r.count;) {
        std::int32_t start = p;
        while (p < r.count && !keyed(p)) ++p;
        std::memcpy(r.out + 3 * std::size_t(start), r.in + 3 * std::size_t(start), 3 * std::size_t(p - start));
        while (p < r.count && keyed(p)) ++p;
    }
}

// The destination's weight at a distance below the border width e.
std::uint32_t fadeWeight(const PasteContext &c, std::int64_t dist) {
    if (dist < std::int64_t(sizeof c.fadeWeights)) return c.fadeWeights[dist];
    return std::uint32_t(100 - ((dist + 1) * 100) / (std::int64_t(c.fadeWidth) + 1));
}

void fillFadeWeights(PasteContext *c) {
    std::int64_t e = c->fadeWidth;
    for (std::int64_t dist = 0; dist < std::min<std::int64_t>(e, sizeof c->fadeWeights); ++dist)
        c->fadeWeights[dist] = std::uint8_t(100 - ((dist + 1) * 100) / (e + 1));
}

std::int64_t distance(std::int64_t v, std::int32_t low, std::int32_t high) {
    return std::min(std::llabs(v - low), std::llabs(v - high));
}

// Pixels at least `inner` = min(row distance, e) from both side edges share one outcome: the
// row's weight when the row lies in the border, the plain source otherwise. The others lie
// nearer a side edge than to the top or bottom and take the weight of their own distance.
void pasteEdgeFade(const PasteContext &c, const PasteRun &r) {
    std::int64_t e = c.fadeWidth, distY = distance(r.destY, c.top, c.bottom), inner = std::min(distY, e);
    std::int64_t first = std::max<std::int64_t>(r.destX, c.left + inner);
    std::int64_t last = std::min<std::int64_t>(std::int64_t(r.destX) + r.count - 1, c.right - inner);
    for (std::int32_t p = 0; p < r.count; ++p) {
        std::int64_t dx = std::int64_t(r.destX) + p;
        if (dx == first && first <= last) {
            std::size_t offset = 3 * std::size_t(p), bytes = 3 * std::size_t(last - first + 1);
            if (distY >= e)
                std::memcpy(r.out + offset, r.in + offset, bytes);
            else
                blendBytes(r.out + offset, r.in + offset, bytes, fadeWeight(c, distY));
            p += std::int32_t(last - first);
            continue;
        }
        std::int64_t dist = std::min(distance(dx, c.left, c.right), distY);
        std::size_t offset = 3 * std::size_t(p);
        if (dist >= e)
            std::memcpy(r.out + offset, r.in + offset, 3);
        else
            blendBytes(r.out + offset, r.in + offset, 3, fadeWeight(c, dist));
    }
}

// Each mask byte three times, once per channel.
TESSEL_LOOP_BODY void spreadLoop(std::uint8_t *__restrict out, const std::uint8_t *__restrict mask,
                                 std::int32_t count) {
    for (std::int32_t p = 0; p < count; ++p) out[3 * p] = out[3 * p + 1] = out[3 * p + 2] = mask[p];
}

constexpr auto spreadAlpha = WideLoop<spreadLoop>::run;

void pasteAlphaMask(const PasteContext &c, const PasteRun &r) {
    if (!c.mask) return pasteCopy(c, r);
    const std::uint8_t *row = dibRow(c.mask, dibHeader(c.mask).biHeight - 1 - r.sourceY);
    std::uint8_t alpha[3 * RunPixels];
    if (r.sourceStep > 0)
        spreadAlpha(alpha, row + r.sourceX, r.count);
    else
        for (std::int32_t p = 0; p < r.count; ++p) std::memset(alpha + 3 * p, row[r.sourceX - p], 3);
    maskBytes(r.out, r.in, alpha, 3 * std::size_t(r.count));
}

using Combiner = void (*)(const PasteContext &, const PasteRun &);
// Indexed by PasteMode.
constexpr Combiner combiners[] = {pasteCopy, pasteBlend, pasteColorKey, pasteEdgeFade, pasteAlphaMask};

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

void reversePixels(std::uint8_t *out, const std::uint8_t *in, std::int32_t count) {
    for (std::int32_t p = 0; p < count; ++p)
        std::memcpy(out + 3 * std::size_t(p), in + 3 * std::size_t(count - 1 - p), 3);
}

// Hands the rectangle to the combiner row by row, in runs of at most longestRun pixels from
// left to right; a mirrored rectangle's source pixels are reversed into scratch space first.
void runPaste(Combiner combine, DibHandle *dst, const DibHandle *src, const Span &s, const PasteContext &c,
              std::int32_t longestRun) {
    std::int32_t w = std::abs(s.width), h = std::abs(s.height);
    std::uint8_t mirrored[3 * RunPixels];
    for (std::int32_t k = 0; k < h; ++k) {
        std::int32_t dy = s.y + k, sy = s.height > 0 ? s.sy + k : s.sy + h - 1 - k;
        std::uint8_t *out = dibRow(dst, dibHeader(dst).biHeight - 1 - dy) + 3 * std::size_t(s.x);
        const std::uint8_t *in = dibRow(src, dibHeader(src).biHeight - 1 - sy) + 3 * std::size_t(s.sx);
        for (std::int32_t m = 0, n = 0; m < w; m += n) {
            n = std::min(longestRun, w - m);
            PasteRun run{out + 3 * std::size_t(m), in + 3 * std::size_t(m), n, s.x + m, dy, s.sx + m, 1, sy};
            if (s.width < 0) { // destination pixel m shows source column sx + w - 1 - m
                reversePixels(mirrored, in + 3 * std::size_t(w - m - n), n);
                run.in = mirrored, run.sourceX = s.sx + w - 1 - m, run.sourceStep = -1;
            }
            combine(c, run);
        }
    }
}

// Whether, in an image pasted onto itself, the rectangle read and the rectangle written share a pixel.
bool rectanglesMeet(const Span &s) {
    std::int64_t w = std::abs(s.width), h = std::abs(s.height);
    return s.sx < s.x + w && s.x < s.sx + w && s.sy < s.y + h && s.y < s.sy + h;
}

// A mask must be a plain 8-bit image covering every source pixel the paste reads.
bool maskCovers(const DibHandle *mask, const Span &s) {
    const BitmapInfoHeader &m = dibHeader(mask);
    return m.biBitCount == 8 && !dibIsRle(mask) && m.biWidth >= s.sx + std::abs(s.width) &&
           m.biHeight >= s.sy + std::abs(s.height);
}

// The rectangle after the checks, wrapping, limiting and clipping; false with the error set.
bool planPaste(const BitmapInfoHeader &d, const BitmapInfoHeader &src, const PasteRequest &r, Span *s,
               PasteContext *base) {
    if (r.x >= d.biWidth || r.y >= d.biHeight) return fail(ErrPasteOutside);
    *s = Span{r.x, r.y, 0, 0, wrap(r.sourceX, src.biWidth), wrap(r.sourceY, src.biHeight)};
    s->width = limitSize(r.width, src.biWidth - s->sx);
    s->height = limitSize(r.height, src.biHeight - s->sy);
    *base = PasteContext{r.blendPercent, r.fadeWidth, r.colourKey, r.x, r.y, 0, 0, r.mask, {}};
    std::int64_t right = std::int64_t(r.x) + std::abs(s->width) - 1,
                 bottom = std::int64_t(r.y) + std::abs(s->height) - 1;
    if (right < 0 || bottom < 0) return fail(ErrPasteOutside);
    base->right = std::int32_t(right), base->bottom = std::int32_t(bottom);
    clipAxis(&s->x, &s->width, &s->sx, d.biWidth);
    clipAxis(&s->y, &s->height, &s->sy, d.biHeight);
    return true;
}

} // namespace

bool pasteDib(DibHandle *destination, const DibHandle *source, const PasteRequest &request) {
    if (!destination || !source) return fail(ErrNoImage);
    Span span;
    PasteContext base;
    if (!planPaste(dibHeader(destination), dibHeader(source), request, &span, &base)) return false;
    const PasteMode mode = request.mode >= PasteCopy && request.mode <= PasteAlphaMask ? request.mode : PasteCopy;
    if (mode == PasteAlphaMask && request.mask && !maskCovers(request.mask, span)) return fail(ErrNoArgument);
    // The paste reads a 24-bit picture its own writes cannot reach: a 24-bit source where it is,
    // unless it is the destination and the two rectangles meet; any other through a converted copy.
    DibPtr copy;
    const DibHandle *pixels = source;
    if (dibHeader(source).biBitCount != 24 || (source == destination && rectanglesMeet(span))) {
        copy = copyDib(source);
        if (!copy || !convertTo24Bit(copy.get())) return false;
        pixels = copy.get();
    }
    if (!convertTo24Bit(destination)) return false;
    if (mode == PasteEdgeFade) fillFadeWeights(&base);
    // A mask that is the destination itself sees the pixels already written: one pixel at a
    // time keeps each read before the writes that follow it.
    std::int32_t longestRun = mode == PasteAlphaMask && request.mask == destination ? 1 : RunPixels;
    runPaste(combiners[mode], destination, pixels, span, base, longestRun);
    return true;
}

} // namespace tessel

// Resize: separable, a horizontal pass for the width and a vertical one for the height. Each
// pass interpolates linearly when its axis grows and averages exact areas when it shrinks, on
// the scale factor reduced by the gcd of the two lengths: integer arithmetic only.
#include <algorithm>
#include <cstring>

#include "convert/to24bit.h"
#include "geometry/geometry.h"
#include "hostapi/error_state.h"

namespace tessel {
namespace {

std::uint32_t gcd(std::uint32_t a, std::uint32_t b) {
    while (b != 0) {
        std::uint32_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// The scale record of a pass from n input samples to m output samples.
struct Scale {
    std::uint32_t p, q, d, s, h;
};

Scale scaleFor(std::uint32_t n, std::uint32_t m) {
    std::uint32_t g = gcd(m, n);
    Scale sc{m / g, n / g, 0, 0, 0};
    sc.d = std::max(sc.p, sc.q);
    sc.s = std::min(sc.p, sc.q);
    sc.h = sc.d >> 1;
    return sc;
}

// One line of n triples (blue, green, red) at inStep bytes apart into m triples outStep apart.
// Output k samples input position k * n / m, left aligned; past the last input it repeats it.
void enlargeLine(const std::uint8_t *in, std::size_t inStep, std::uint32_t n, std::uint8_t *out,
                 std::size_t outStep, std::uint32_t m, const Scale &sc) {
    std::uint32_t i = 0, f = 0; // position k * s as i * d + f, advanced without dividing
    for (std::uint32_t k = 0; k < m; ++k, out += outStep) {
        const std::uint8_t *a = in + inStep * i;
        if (i + 1 < n) {
            const std::uint8_t *b = a + inStep;
            std::uint64_t wa = sc.d - f, wb = f;
            for (int c = 0; c < 3; ++c) out[c] = std::uint8_t((wa * a[c] + wb * b[c] + sc.h) / sc.d);
        } else {
            out[0] = a[0], out[1] = a[1], out[2] = a[2];
        }
        for (f += sc.s; f >= sc.d; f -= sc.d) ++i;
    }
}

// Output k covers units [k*d, (k+1)*d) of a line of m*d = n*s units, input i covers
// [i*s, (i+1)*s); each input is read once, and one straddling a boundary gives each side its
// exact share.
void reduceLine(const std::uint8_t *in, std::size_t inStep, std::uint8_t *out, std::size_t outStep,
                std::uint32_t m, const Scale &sc) {
    std::uint64_t counter = sc.d;
    const std::uint8_t *carried = in;
    for (std::uint32_t k = 0; k < m; ++k, out += outStep) {
        std::uint64_t acc[3] = {0, 0, 0};
        counter -= sc.d;
        if (k > 0) {
            for (int c = 0; c < 3; ++c) acc[c] = std::uint64_t(carried[c]) * counter;
            in += inStep;
        }
        for (counter += sc.s; counter < sc.d; counter += sc.s, in += inStep)
            for (int c = 0; c < 3; ++c) acc[c] += std::uint64_t(in[c]) * sc.s;
        std::uint64_t last = sc.d - counter + sc.s;
        for (int c = 0; c < 3; ++c) out[c] = std::uint8_t((acc[c] + std::uint64_t(in[c]) * last + sc.h) / sc.d);
        carried = in;
    }
}

void resampleLine(const std::uint8_t *in, std::size_t inStep, std::uint32_t n, std::uint8_t *out,
                  std::size_t outStep, std::uint32_t m, const Scale &sc) {
    if (sc.p > sc.q)
        enlargeLine(in, inStep, n, out, outStep, m, sc);
    else
        reduceLine(in, inStep, out, outStep, m, sc);
}

void horizontalPass(const DibHandle *source, DibHandle *target) {
    const BitmapInfoHeader &s = dibHeader(source), &t = dibHeader(target);
    Scale sc = scaleFor(std::uint32_t(s.biWidth), std::uint32_t(t.biWidth));
    for (std::int32_t y = 0; y < s.biHeight; ++y)
        resampleLine(dibRow(source, y), 3, std::uint32_t(s.biWidth), dibRow(target, y), 3, std::uint32_t(t.biWidth), sc);
}

void verticalPass(const DibHandle *source, DibHandle *target) {
    const BitmapInfoHeader &s = dibHeader(source), &t = dibHeader(target);
    Scale sc = scaleFor(std::uint32_t(s.biHeight), std::uint32_t(t.biHeight));
    std::size_t inStride = dibStride(source), outStride = dibStride(target);
    for (std::int32_t x = 0; x < t.biWidth; ++x)
        resampleLine(source->bits + 3 * std::size_t(x), inStride, std::uint32_t(s.biHeight), target->bits + 3 * std::size_t(x),
                     outStride, std::uint32_t(t.biHeight), sc);
}

// The side that follows the other at the source's aspect ratio, rounded half up, at least 1.
std::int32_t followingSide(std::int64_t side, std::int64_t given, std::int64_t otherSide) {
    std::int64_t v = (side * given + otherSide / 2) / otherSide;
    return std::int32_t(std::clamp<std::int64_t>(v, 1, INT32_MAX));
}

void targetSize(const BitmapInfoHeader &h, std::int32_t *width, std::int32_t *height) {
    std::int32_t w = *width, hh = *height;
    if (w < 0 && hh < 0) w = hh = 0;
    if (w == 0) w = h.biWidth;
    if (hh == 0) hh = h.biHeight;
    if (w < 0) w = followingSide(h.biWidth, hh, h.biHeight);
    else if (hh < 0) hh = followingSide(h.biHeight, w, h.biWidth);
    *width = w;
    *height = hh;
}

} // namespace

bool resizeDib(DibHandle *dib, std::int32_t width, std::int32_t height) {
    if (!dib) {
        setError(ErrNoImage);
        return false;
    }
    const BitmapInfoHeader before = dibHeader(dib);
    targetSize(before, &width, &height);
    bool changeWidth = width != before.biWidth, changeHeight = height != before.biHeight;
    DibPtr intermediate, result;
    if (changeWidth && !(intermediate = blank24Like(before, width, before.biHeight))) return false;
    if (changeHeight && !(result = blank24Like(before, width, height))) return false;
    if (!convertTo24Bit(dib)) return false;
    if (changeWidth) horizontalPass(dib, intermediate.get());
    if (changeHeight) verticalPass(changeWidth ? intermediate.get() : dib, result.get());
    if (changeHeight)
        adoptDib(dib, std::move(result));
    else if (changeWidth)
        adoptDib(dib, std::move(intermediate));
    return true;
}

} // namespace tessel

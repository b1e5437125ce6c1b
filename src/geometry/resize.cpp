// Resize: separable, a horizontal pass for the width and a vertical one for the height. Each
// pass interpolates linearly when its axis grows and averages exact areas when it shrinks, on
// the scale factor reduced by the gcd of the two lengths: integer arithmetic only.
//
// Each pass's plan (resize_plan.h) is made before the image is touched. The passes add up whole
// rows in 32-bit accumulators and divide with an exact multiply-and-shift (resize_rows.h).
// Denominators too large for 32-bit sums take the plain per-line walk instead; both give the
// same bytes.
#include <algorithm>
#include <cstring>

#include "convert/to24bit.h"
#include "core/error.h"
#include "geometry/geometry.h"
#include "geometry/resize_plan.h"
#include "geometry/resize_rows.h"

namespace tessel {
namespace {

// Accumulator lengths are bounded, so the working sums of a row stay in the first-level cache.
constexpr std::size_t ChunkValues = 4096;

// What one pass needs, made before the image is touched so that a failure leaves it alone.
struct Pass {
    Scale sc{};
    Divider div{};
    bool fast = false; // 32-bit sums and the multiply-and-shift division hold
    Array<Taps> taps;
    Array<std::uint32_t> sums;
    // Horizontal pass with weights below 2^15: every output takes the same number of input
    // pairs, each pair's two weights packed in 32 bits (zero past its last input) and repeated
    // four times, ready for a 16-byte multiply-add, so the loop has no data-dependent branch.
    std::uint32_t pairs = 0;
    ResizePairKernel kernel = nullptr;
    Array<std::uint32_t> pairWeights;
    Buffer line; // horizontal pass: the last row, with room for reads past its end
};

bool prepareLine(std::uint32_t n, std::uint32_t m, Pass *pass) {
    std::uint32_t most = 0;
    for (std::uint32_t k = 0; k < m; ++k) most = std::max(most, pass->taps[k].count);
    if (pass->sc.d < (1u << 15)) pass->pairs = (most + 1) / 2;
    pass->kernel = chosenKernel<ResizePairKernels>();
    pass->line = allocZeroedBuffer(3 * std::size_t(n) + ResizePairReach * pass->pairs + ResizePairSlack);
    if (pass->pairs) pass->pairWeights = allocArray<std::uint32_t>(std::size_t(m) * pass->pairs * 4, false);
    if (!pass->line || (pass->pairs && !pass->pairWeights)) return false;
    if (pass->pairs) packPairs(pass->taps.get(), m, pass->pairs, pass->sc.s, pass->pairWeights.get());
    return true;
}

bool preparePass(std::uint32_t n, std::uint32_t m, bool across, Pass *pass) {
    pass->sc = scaleFor(n, m);
    pass->fast = dividerFor(pass->sc, &pass->div);
    if (!pass->fast) return true;
    pass->taps = allocArray<Taps>(m, false);
    pass->sums = allocArray<std::uint32_t>(ChunkValues + 1, false);
    if (pass->taps) {
        if (pass->sc.p > pass->sc.q)
            enlargeTaps(pass->sc, n, m, pass->taps.get());
        else
            reduceTaps(pass->sc, m, pass->taps.get());
    }
    if (!pass->taps || !pass->sums || (across && !prepareLine(n, m, pass))) {
        setError(ErrOutOfMemory);
        return false;
    }
    return true;
}

// One output row of the vertical pass from its taps over whole input rows, len bytes each.
void weighRows(const DibHandle *source, const Taps &t, std::uint8_t *out, std::size_t len, const Pass &pass) {
    std::size_t stride = dibStride(source);
    const std::uint8_t *first = source->bits + stride * t.first, *last = first + stride * (t.count - 1);
    if (t.count == 1) {
        std::memcpy(out, first, len); // a single input weighs d: (d * v + h) / d is v
        return;
    }
    if (t.count == 2) {
        blendRows(out, first, t.head, last, t.tail, len, pass.div);
        return;
    }
    std::uint32_t *sums = pass.sums.get();
    for (std::size_t x = 0; x < len; x += ChunkValues) {
        std::size_t part = std::min(ChunkValues, len - x);
        startSums(sums, first + x, t.head, part);
        for (const std::uint8_t *row = first + stride; row != last; row += stride)
            addToSums(sums, row + x, pass.sc.s, part);
        finishRow(out + x, sums, last + x, t.tail, part, pass.div);
    }
}

// One row of the horizontal pass: m output pixels, a chunk of them at a time.
void weighLine(const std::uint8_t *in, std::uint8_t *out, std::uint32_t m, const Pass &pass) {
    constexpr std::uint32_t chunkPixels = ChunkValues / 3;
    std::uint32_t *sums = pass.sums.get();
    for (std::uint32_t k = 0; k < m; k += chunkPixels) {
        std::uint32_t part = std::min(chunkPixels, m - k);
        const Taps *taps = pass.taps.get() + k;
        if (pass.pairs)
            pass.kernel(in, taps, pass.pairWeights.get() + std::size_t(k) * pass.pairs * 4, pass.pairs, part, sums);
        else
            for (std::uint32_t j = 0; j < part; ++j) weighPixel(in, taps[j], pass.sc.s, sums + 3 * j);
        finishSums(out + 3 * std::size_t(k), sums, 3 * std::size_t(part), pass.div);
    }
}

void horizontalPass(const DibHandle *source, DibHandle *target, const Pass &pass) {
    const BitmapInfoHeader &s = dibHeader(source), &t = dibHeader(target);
    // The pair loads read a little past a row's last pixel: rows near the end of the block
    // are read from a copy with room after it.
    std::size_t reach = 3 * std::size_t(s.biWidth) + ResizePairReach * pass.pairs + ResizePairSlack;
    std::size_t end = dibStride(source) * std::size_t(s.biHeight);
    for (std::int32_t y = 0; y < s.biHeight; ++y) {
        const std::uint8_t *in = dibRow(source, y);
        if (pass.fast && std::size_t(in - source->bits) + reach > end) {
            std::memcpy(pass.line.get(), in, 3 * std::size_t(s.biWidth));
            in = pass.line.get();
        }
        if (pass.fast)
            weighLine(in, dibRow(target, y), std::uint32_t(t.biWidth), pass);
        else
            resampleLine(in, 3, std::uint32_t(s.biWidth), dibRow(target, y), 3, std::uint32_t(t.biWidth), pass.sc);
    }
}

void verticalPass(const DibHandle *source, DibHandle *target, const Pass &pass) {
    const BitmapInfoHeader &s = dibHeader(source), &t = dibHeader(target);
    std::size_t rowBytes = 3 * std::size_t(t.biWidth);
    if (pass.fast) {
        for (std::int32_t y = 0; y < t.biHeight; ++y)
            weighRows(source, pass.taps[std::size_t(y)], dibRow(target, y), rowBytes, pass);
        return;
    }
    std::size_t inStride = dibStride(source), outStride = dibStride(target);
    for (std::size_t x = 0; x < rowBytes; x += 3)
        resampleLine(source->bits + x, inStride, std::uint32_t(s.biHeight), target->bits + x, outStride,
                     std::uint32_t(t.biHeight), pass.sc);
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
    if (w < 0)
        w = followingSide(h.biWidth, hh, h.biHeight);
    else if (hh < 0)
        hh = followingSide(h.biHeight, w, h.biWidth);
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
    Pass across, down;
    if (changeWidth && !(intermediate = blank24Like(before, width, before.biHeight))) return false;
    if (changeHeight && !(result = blank24Like(before, width, height))) return false;
    if (changeWidth && !preparePass(std::uint32_t(before.biWidth), std::uint32_t(width), true, &across)) return false;
    if (changeHeight && !preparePass(std::uint32_t(before.biHeight), std::uint32_t(height), false, &down)) return false;
    if (!convertTo24Bit(dib)) return false;
    if (changeWidth) horizontalPass(dib, intermediate.get(), across);
    if (changeHeight) verticalPass(changeWidth ? intermediate.get() : dib, result.get(), down);
    if (changeHeight)
        adoptDib(dib, std::move(result));
    else if (changeWidth)
        adoptDib(dib, std::move(intermediate));
    return true;
}

} // namespace tessel

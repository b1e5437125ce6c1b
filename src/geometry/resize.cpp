// Resize: separable, a horizontal pass for the width and a vertical one for the height. Each
// pass interpolates linearly when its axis grows and averages exact areas when it shrinks, on
// the scale factor reduced by the gcd of the two lengths: integer arithmetic only.
//
// Each pass's plan (resize_plan.h: its taps, and for the horizontal pass their packed pairs and
// reach) is made before the image is touched. The passes add up whole rows in 32-bit
// accumulators and divide with an exact multiply-and-shift (resize_rows.h). Denominators too
// large for 32-bit sums take the plain per-line walk over the same taps instead; both give the
// same bytes.
#include <algorithm>
#include <cstring>

#include "convert/to24bit.h"
#include "core/error.h"
#include "dib/target_size.h"
#include "geometry/geometry.h"
#include "geometry/resize_plan.h"
#include "geometry/resize_rows.h"

namespace tessel {
namespace {

// Accumulator lengths are bounded, so the working sums of a row stay in the first-level cache.
constexpr std::size_t ChunkValues = 4096;

// A pass's plan and its working memory: the sums of one chunk of outputs, and for the horizontal
// pass a copy of a row with room for the pair loads past its end.
struct Pass {
    ResizePass plan;
    Array<std::uint32_t> sums;
    Buffer line;
    ResizePairKernel kernel = nullptr;
};

bool preparePass(std::uint32_t n, std::uint32_t m, bool across, Pass *pass) {
    if (!planResizePass(n, m, across, &pass->plan)) return false;
    if (!pass->plan.fast) return true;
    pass->kernel = chosenKernel<ResizePairKernels>();
    pass->sums = allocArray<std::uint32_t>(ChunkValues + 1, false);
    if (across) pass->line = allocZeroedBuffer(pass->plan.lineBytes);
    if (!pass->sums || (across && !pass->line)) return fail(ErrOutOfMemory);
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
        blendRows(out, first, t.head, last, t.tail, len, pass.plan.div);
        return;
    }
    std::uint32_t *sums = pass.sums.get();
    for (std::size_t x = 0; x < len; x += ChunkValues) {
        std::size_t part = std::min(ChunkValues, len - x);
        startSums(sums, first + x, t.head, part);
        for (const std::uint8_t *row = first + stride; row != last; row += stride)
            addToSums(sums, row + x, pass.plan.sc.s, part);
        finishRow(out + x, sums, last + x, t.tail, part, pass.plan.div);
    }
}

// One row of the horizontal pass: m output pixels, a chunk of them at a time.
void weighLine(const std::uint8_t *in, std::uint8_t *out, std::uint32_t m, const Pass &pass) {
    constexpr std::uint32_t chunkPixels = ChunkValues / 3;
    std::uint32_t *sums = pass.sums.get();
    for (std::uint32_t k = 0; k < m; k += chunkPixels) {
        std::uint32_t part = std::min(chunkPixels, m - k);
        const Taps *taps = pass.plan.taps.get() + k;
        if (pass.plan.pairs)
            pass.kernel(in, taps, pass.plan.pairWeights.get() + std::size_t(k) * pass.plan.pairs * 4, pass.plan.pairs,
                        part, sums);
        else
            for (std::uint32_t j = 0; j < part; ++j) weighPixel(in, taps[j], pass.plan.sc.s, sums + 3 * j);
        finishSums(out + 3 * std::size_t(k), sums, 3 * std::size_t(part), pass.plan.div);
    }
}

void horizontalPass(const DibHandle *source, DibHandle *target, const Pass &pass) {
    const BitmapInfoHeader &s = dibHeader(source), &t = dibHeader(target);
    // The pair loads read a little past a row's last pixel: rows near the end of the block
    // are read from a copy with room after it.
    std::size_t reach = pass.plan.lineBytes;
    std::size_t end = dibStride(source) * std::size_t(s.biHeight);
    for (std::int32_t y = 0; y < s.biHeight; ++y) {
        const std::uint8_t *in = dibRow(source, y);
        if (pass.plan.fast && std::size_t(in - source->bits) + reach > end) {
            std::memcpy(pass.line.get(), in, 3 * std::size_t(s.biWidth));
            in = pass.line.get();
        }
        if (pass.plan.fast)
            weighLine(in, dibRow(target, y), std::uint32_t(t.biWidth), pass);
        else
            resampleLine(in, 3, dibRow(target, y), 3, std::uint32_t(t.biWidth), pass.plan);
    }
}

void verticalPass(const DibHandle *source, DibHandle *target, const Pass &pass) {
    const BitmapInfoHeader &t = dibHeader(target);
    std::size_t rowBytes = 3 * std::size_t(t.biWidth);
    if (pass.plan.fast) {
        for (std::int32_t y = 0; y < t.biHeight; ++y)
            weighRows(source, pass.plan.taps[std::size_t(y)], dibRow(target, y), rowBytes, pass);
        return;
    }
    std::size_t inStride = dibStride(source), outStride = dibStride(target);
    for (std::size_t x = 0; x < rowBytes; x += 3)
        resampleLine(source->bits + x, inStride, target->bits + x, outStride, std::uint32_t(t.biHeight), pass.plan);
}

} // namespace

bool resizeDib(DibHandle *dib, std::int32_t width, std::int32_t height) {
    if (!dib) return fail(ErrNoImage);
    const BitmapInfoHeader before = dibHeader(dib);
    const PixelSize size = resizeTarget({before.biWidth, before.biHeight}, width, height);
    width = size.width;
    height = size.height;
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

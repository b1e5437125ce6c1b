// Resize: separable, a horizontal pass for the width and a vertical one for the height. Each
// pass interpolates linearly when its axis grows and averages exact areas when it shrinks, on
// the scale factor reduced by the gcd of the two lengths: integer arithmetic only.
//
// Each pass's plan (resize_plan.h: its taps, and for the horizontal pass their packed pairs and
// reach) is made before the image is touched. The walk goes down the output rows; each takes
// one vertical step over the rows of the horizontal pass its taps name, and those are made one
// horizontal step each, as the walk first needs them, into a ring of as many rows as the
// vertical taps span. So the horizontal pass's result is never a whole image: it stays in the
// cache between the two steps. The steps add up whole rows in 32-bit accumulators and divide
// with an exact multiply-and-shift (resize_rows.h); denominators too large for 32-bit sums take
// the plain walk over the same taps instead; both give the same bytes. A whole-number reduction
// (each output the mean of k inputs) has its own steps, with the same arithmetic: the horizontal
// one rounds to bytes as the general one does, and the vertical one divides those. When both
// axes are such reductions, a block kernel takes both steps at once for each output row, from
// its source rows: the same bytes, with no horizontal rows stored between the steps.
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

struct Pass;
// One row of the horizontal pass: an input row into m output pixels.
using LineStep = void (*)(const std::uint8_t *in, std::uint8_t *out, std::uint32_t m, const Pass &pass);
// One output row of the vertical pass (len bytes) from the input rows its taps name, in order.
using RowsStep = void (*)(const std::uint8_t *const *rows, const Taps &t, std::uint8_t *out, std::size_t len,
                          const Pass &pass);

// A pass's plan, the step it takes per row, and its working memory: the sums of one chunk of
// outputs, and for the horizontal pass a copy of a row with room for the pair loads past its end.
struct Pass {
    ResizePass plan;
    LineStep line = nullptr;
    RowsStep rows = nullptr;
    Array<std::uint32_t> sums;
    Buffer copy;
    ResizePairKernel kernel = nullptr;
    ResizeMeanKernel mean = nullptr;
};

// The fast horizontal step: m output pixels, a chunk of them at a time.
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

// A whole-number reduction: each output the mean of its k inputs, in one kernel.
void meanLine(const std::uint8_t *in, std::uint8_t *out, std::uint32_t m, const Pass &pass) {
    pass.mean(in, pass.plan.factor, m, pass.plan.div, out);
}

void walkLine(const std::uint8_t *in, std::uint8_t *out, std::uint32_t m, const Pass &pass) {
    resampleLine(in, 3, out, 3, m, pass.plan);
}

// The fast vertical step: a copy, a blend of two rows, the mean of three or four rows of a
// whole-number reduction, or sums over whole rows a chunk at a time.
void weighRows(const std::uint8_t *const *rows, const Taps &t, std::uint8_t *out, std::size_t len, const Pass &pass) {
    const std::uint8_t *last = rows[t.count - 1];
    if (t.count == 1) {
        std::memcpy(out, last, len); // a single input weighs d: (d * v + h) / d is v
        return;
    }
    if (t.count == 2) {
        blendRows(out, rows[0], t.head, last, t.tail, len, pass.plan.div);
        return;
    }
    if (pass.plan.factor && t.count <= 4) { // all weights 1, and 16-bit sums hold
        meanRows(out, rows, t.count, len, pass.plan.div);
        return;
    }
    std::uint32_t *sums = pass.sums.get();
    for (std::size_t x = 0; x < len; x += ChunkValues) {
        std::size_t part = std::min(ChunkValues, len - x);
        startSums(sums, rows[0] + x, t.head, part);
        for (std::uint32_t j = 1; j + 1 < t.count; ++j) addToSums(sums, rows[j] + x, pass.plan.sc.s, part);
        finishRow(out + x, sums, last + x, t.tail, part, pass.plan.div);
    }
}

void walkRows(const std::uint8_t *const *rows, const Taps &t, std::uint8_t *out, std::size_t len, const Pass &pass) {
    resampleRows(rows, t, out, len, pass.plan);
}

bool preparePass(std::uint32_t n, std::uint32_t m, bool across, Pass *pass) {
    if (!planResizePass(n, m, across, &pass->plan)) return false;
    pass->line = pass->plan.fast ? weighLine : walkLine;
    pass->rows = pass->plan.fast ? weighRows : walkRows;
    if (!pass->plan.fast) return true;
    pass->kernel = chosenKernel<ResizePairKernels>();
    pass->mean = chosenKernel<ResizeMeanKernels>();
    // The mean kernel only pays where it has SIMD; elsewhere the pair kernels stay.
    if (across && pass->plan.factor && pass->plan.factor <= ResizeMeanWidest && pass->mean != resizeMeanPortable)
        pass->line = meanLine;
    pass->sums = allocArray<std::uint32_t>(ChunkValues + 1, false);
    if (across) pass->copy = allocZeroedBuffer(pass->plan.lineBytes);
    if (!pass->sums || (across && !pass->copy)) return fail(ErrOutOfMemory);
    return true;
}

// The rows the vertical step reads: the source's own when the width stays, else the horizontal
// step's results, made in order into a ring of `slots` rows (or straight into the result when
// the height stays).
struct Rows {
    const DibHandle *source;
    DibHandle *target;
    const Pass *across, *down; // null when that axis keeps its length
    Buffer ring{};
    std::size_t ringStride = 0;
    std::uint32_t slots = 1, made = 0;
    Array<const std::uint8_t *> taken{};   // the rows of one output, in order
    ResizeBlockMeanKernel block = nullptr; // both axes in one step, straight from the source
};

// Both axes reduced by whole numbers that a block kernel with SIMD serves: each output row is
// made from its source rows in one step, and the horizontal rows are never stored.
ResizeBlockMeanKernel blockMeanFor(const Pass &across, const Pass &down) {
    const ResizeBlockMeanKernel kernel = chosenKernel<ResizeBlockMeanKernels>();
    const bool served = across.line == meanLine && down.plan.factor && down.plan.factor <= ResizeMeanWidest;
    return served && kernel != resizeBlockMeanPortable ? kernel : nullptr;
}

// The most rows the ring must hold: from an output's first input to the furthest input made by
// then (the taps move forward, so that is the span of the output's own taps).
std::uint32_t ringSlots(const ResizePass &down, std::uint32_t m) {
    std::uint32_t reach = 0, most = 1;
    for (std::uint32_t y = 0; y < m; ++y) {
        const Taps &t = down.taps[y];
        reach = std::max(reach, t.first + t.count);
        most = std::max(most, reach - t.first);
    }
    return most;
}

bool prepareRows(Rows *r, std::uint32_t height) {
    const BitmapInfoHeader &t = dibHeader(r->target);
    if (r->down) r->slots = ringSlots(r->down->plan, height);
    r->taken = allocArray<const std::uint8_t *>(r->slots, false);
    if (!r->taken) return fail(ErrOutOfMemory);
    if (!r->across || !r->down || r->block) return true;
    r->ringStride = 3 * std::size_t(t.biWidth);
    r->ring = allocBuffer(r->ringStride * r->slots);
    return r->ring ? true : fail(ErrOutOfMemory);
}

// One row of the horizontal pass. The pair loads read a little past a row's last pixel: rows
// near the end of the block are read from a copy with room after it.
void makeLine(const Rows &r, std::int32_t y, std::uint8_t *out) {
    const Pass &pass = *r.across;
    const std::uint8_t *in = dibRow(r.source, y);
    std::size_t end = dibStride(r.source) * std::size_t(dibHeader(r.source).biHeight);
    if (pass.plan.fast && std::size_t(in - r.source->bits) + pass.plan.lineBytes > end) {
        std::memcpy(pass.copy.get(), in, 3 * std::size_t(dibHeader(r.source).biWidth));
        in = pass.copy.get();
    }
    pass.line(in, out, std::uint32_t(dibHeader(r.target).biWidth), pass);
}

// Input row i of the vertical pass, made first if the walk has not reached it.
const std::uint8_t *rowAt(Rows &r, std::uint32_t i) {
    if (!r.across) return dibRow(r.source, std::int32_t(i));
    std::uint8_t *slot = r.ring.get() + r.ringStride * (i % r.slots);
    for (; r.made <= i; ++r.made) makeLine(r, std::int32_t(r.made), r.ring.get() + r.ringStride * (r.made % r.slots));
    return slot;
}

void walkOutput(Rows &r) {
    const BitmapInfoHeader &t = dibHeader(r.target);
    if (!r.down) { // the height stays: each row is one horizontal step
        for (std::int32_t y = 0; y < t.biHeight; ++y) makeLine(r, y, dibRow(r.target, y));
        return;
    }
    const Pass &down = *r.down;
    for (std::int32_t y = 0; y < t.biHeight; ++y) {
        const Taps &taps = down.plan.taps[std::size_t(y)];
        if (r.block) {
            for (std::uint32_t j = 0; j < taps.count; ++j) r.taken[j] = dibRow(r.source, std::int32_t(taps.first + j));
            r.block(r.taken.get(), taps.count, r.across->plan.factor, std::uint32_t(t.biWidth), r.across->plan.div,
                    down.plan.div, dibRow(r.target, y));
            continue;
        }
        for (std::uint32_t j = 0; j < taps.count; ++j) r.taken[j] = rowAt(r, taps.first + j);
        down.rows(r.taken.get(), taps, dibRow(r.target, y), 3 * std::size_t(t.biWidth), down);
    }
}

} // namespace

bool resizeDib(DibHandle *dib, std::int32_t width, std::int32_t height) {
    if (!dib) return fail(ErrNoImage);
    const BitmapInfoHeader before = dibHeader(dib);
    const PixelSize size = resizeTarget({before.biWidth, before.biHeight}, width, height);
    bool changeWidth = size.width != before.biWidth, changeHeight = size.height != before.biHeight;
    if (!changeWidth && !changeHeight) return convertTo24Bit(dib);
    DibPtr result = blank24Like(before, size.width, size.height);
    if (!result) return false;
    Pass across, down;
    if (changeWidth && !preparePass(std::uint32_t(before.biWidth), std::uint32_t(size.width), true, &across))
        return false;
    if (changeHeight && !preparePass(std::uint32_t(before.biHeight), std::uint32_t(size.height), false, &down))
        return false;
    Rows rows{dib, result.get(), changeWidth ? &across : nullptr, changeHeight ? &down : nullptr};
    if (changeWidth && changeHeight) rows.block = blockMeanFor(across, down);
    if (!prepareRows(&rows, std::uint32_t(size.height))) return false;
    if (!convertTo24Bit(dib)) return false;
    walkOutput(rows);
    adoptDib(dib, std::move(result));
    return true;
}

} // namespace tessel

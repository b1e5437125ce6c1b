// The passes of the error-diffusion engine, instantiated per kernel, two-pass mode and format
// step (included by dither.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tessel::diffusion {

// Where a kernel's rows live inside Diffusion::errors.
struct Rows {
    ErrorEntry *current = nullptr;
    ErrorEntry *previous = nullptr;
    ErrorEntry *before = nullptr;
    std::int32_t width = 0;
};

inline void addWeighted(Bgr &s, int weight, const ErrorEntry &e) {
    s.b += weight * e.b;
    s.g += weight * e.g;
    s.r += weight * e.r;
}

inline ErrorEntry entry(const Bgr &e) { return ErrorEntry{std::int16_t(e.b), std::int16_t(e.g), std::int16_t(e.r)}; }

template <int K> struct Layout;

// One row of width + 2 entries serves as previous and current row: pixel x stores at x + 1,
// so entries x + 1 and x + 2 still hold the previous row's columns x and x + 1 when x is reached.
template <> struct Layout<1> {
    static constexpr const KernelShape &k = kernelShapes[0];
    static_assert(k.previous[0] == 0 && k.previous[1] == 0 && k.previous[4] == 0);
    static Rows rows(ErrorEntry *errors, std::int32_t width) { return Rows{errors, nullptr, nullptr, width}; }
    static Bgr gatherEarlierRows(const Rows &r, std::int32_t x) {
        Bgr s{0, 0, 0};
        addWeighted(s, k.previous[2], r.current[x + 1]);
        addWeighted(s, k.previous[3], r.current[x + 2]);
        return s;
    }
    static void store(Rows &r, std::int32_t x, const Bgr &e) { r.current[x + 1] = entry(e); }
    static void endRow(Rows &) {}
};

// One row of width + 3 entries: pixel x stores at x + 1; after a row, entries 0 .. width - 1
// move up by one, so the previous row's column c sits at c + 2. Only width entries move: the
// last pixel's error (entry width) is overwritten and the next row gathers 0 in its place.
template <> struct Layout<2> {
    static constexpr const KernelShape &k = kernelShapes[1];
    static_assert(k.previous[0] == 0 && k.previous[4] == 0);
    static Rows rows(ErrorEntry *errors, std::int32_t width) { return Rows{errors, nullptr, nullptr, width}; }
    static Bgr gatherEarlierRows(const Rows &r, std::int32_t x) {
        Bgr s{0, 0, 0};
        addWeighted(s, k.previous[1], r.current[x + 1]);
        addWeighted(s, k.previous[2], r.current[x + 2]);
        addWeighted(s, k.previous[3], r.current[x + 3]);
        return s;
    }
    static void store(Rows &r, std::int32_t x, const Bgr &e) { r.current[x + 1] = entry(e); }
    static void endRow(Rows &r) {
        std::memmove(r.current + 1, r.current, std::size_t(r.width) * sizeof(ErrorEntry));
        r.current[0] = ErrorEntry{0, 0, 0};
    }
};

// Three rows of width + 2 entries: the current row (pixel x at x + 2), the previous row and the
// one before it (column c at c). Two zero entries ahead of each earlier row stand for the
// columns left of the image; entries width and width + 1 stay zero for those right of it.
template <> struct Layout<3> {
    static constexpr const KernelShape &k = kernelShapes[2];
    static Rows rows(ErrorEntry *errors, std::int32_t width) {
        std::size_t span = std::size_t(width) + k.extraEntries;
        ErrorEntry *before = errors + k.leadEntries;
        ErrorEntry *previous = before + span + k.leadEntries;
        return Rows{previous + span, previous, before, width};
    }
    static Bgr gatherEarlierRows(const Rows &r, std::int32_t x) {
        Bgr s{0, 0, 0};
        for (int c = 0; c < 5; ++c) addWeighted(s, k.previous[c], r.previous[x + c - 2]);
        for (int c = 0; c < 5; ++c) addWeighted(s, k.before[c], r.before[x + c - 2]);
        return s;
    }
    static void store(Rows &r, std::int32_t x, const Bgr &e) { r.current[x + 2] = entry(e); }
    static void endRow(Rows &r) {
        std::size_t bytes = std::size_t(r.width) * sizeof(ErrorEntry);
        std::memcpy(r.before, r.previous, bytes);
        std::memcpy(r.previous, r.current + 2, bytes);
        r.current[r.width] = r.current[r.width + 1] = ErrorEntry{0, 0, 0};
    }
};

// The current row's part of the sum: the errors of the last two pixels, which the rows also
// hold at the positions above (entries x and x + 1 for kernels 1 and 2, x and x + 1 of the
// current row for kernel 3, all zero at the start of a row) but which are kept at hand here,
// so a pixel need not wait for its neighbour's error to travel through memory.
template <int K> Bgr gather(const Rows &rows, std::int32_t x, const Bgr &last, const Bgr &beforeLast) {
    constexpr const KernelShape &k = kernelShapes[K - 1];
    Bgr s = Layout<K>::gatherEarlierRows(rows, x);
    s.b += k.current[0] * last.b + k.current[1] * beforeLast.b;
    s.g += k.current[0] * last.g + k.current[1] * beforeLast.g;
    s.r += k.current[0] * last.r + k.current[1] * beforeLast.r;
    return s;
}

inline int clampChannel(int v) { return v <= 0 ? 0 : v >= 255 ? 255 : v; }
inline Bgr clamp(const Bgr &u) { return Bgr{clampChannel(u.b), clampChannel(u.g), clampChannel(u.r)}; }

// One pass over the image. The first pass of a two-pass mode runs from the last memory row to
// the first and right to left, writes nothing and fills the pass buffer from its end; the
// other pass runs forward and writes. Positions x count in processing order either way.
template <int K, int Mode, bool First, typename Step> void runPass(Diffusion &d, Rows &rows, Step &step) {
    constexpr const KernelShape &k = kernelShapes[K - 1];
    const std::int32_t w = d.width, h = d.height;
    for (std::int32_t i = 0; i < h; ++i) {
        const std::int32_t y = First ? h - 1 - i : i;
        auto cursor = step.cursor(y);
        const std::size_t rowBase = std::size_t(y) * std::size_t(w);
        Bgr last{0, 0, 0}, beforeLast{0, 0, 0};
        for (std::int32_t x = 0; x < w; ++x) {
            const std::int32_t col = First ? w - 1 - x : x;
            Bgr u = step.start(cursor, col);
            const Bgr s = gather<K>(rows, x, last, beforeLast);
            u.b += (s.b + k.half) / k.divisor;
            u.g += (s.g + k.half) / k.divisor;
            u.r += (s.r + k.half) / k.divisor;
            const std::size_t p = (rowBase + std::size_t(col)) * 3;
            if constexpr (Mode == BlendBeforeClamp) {
                std::int16_t *stored = d.passValues.get() + p;
                if constexpr (First) {
                    stored[0] = std::int16_t(u.b), stored[1] = std::int16_t(u.g), stored[2] = std::int16_t(u.r);
                } else {
                    u = Bgr{(u.b + stored[0] + 1) / 2, (u.g + stored[1] + 1) / 2, (u.r + stored[2] + 1) / 2};
                }
            }
            u = clamp(u);
            if constexpr (Mode == BlendAfterClamp) {
                std::uint8_t *stored = d.passBytes.get() + p;
                if constexpr (First) {
                    stored[0] = std::uint8_t(u.b), stored[1] = std::uint8_t(u.g), stored[2] = std::uint8_t(u.r);
                } else {
                    u = Bgr{(stored[0] + u.b + 1) / 2, (stored[1] + u.g + 1) / 2, (stored[2] + u.r + 1) / 2};
                }
            }
            const Bgr q = step.quantise(cursor, col, u, !First);
            beforeLast = last;
            last = Bgr{u.b - q.b, u.g - q.g, u.r - q.r};
            Layout<K>::store(rows, x, last);
        }
        Layout<K>::endRow(rows);
    }
}

// The error rows are not reset between the passes: the second starts as the first left them.
template <int K, int Mode, typename Step> void runKernel(Diffusion &d, Step &step) {
    Rows rows = Layout<K>::rows(d.errors.get(), d.width);
    if constexpr (Mode != SinglePass) runPass<K, Mode, true>(d, rows, step);
    runPass<K, Mode, false>(d, rows, step);
}

} // namespace tessel::diffusion

#include "convert/dither_wavefront.h"

namespace tessel {

// Runs the engine over buffers made by prepareDiffusion (kernel 1-3) with a format step;
// single-pass Floyd-Steinberg on packed words when the step offers them.
template <typename Step> void diffuse(Diffusion &d, Step &step) {
    using Run = void (*)(Diffusion &, Step &);
    using namespace diffusion;
    constexpr Run floydSteinberg = [] {
        if constexpr (requires(Step & s) { s.packedTables(); }) return runWavefront<Step>;
        return runKernel<2, SinglePass, Step>;
    }();
    static constexpr Run runs[3][3] = {
        {runKernel<1, SinglePass, Step>, runKernel<1, BlendAfterClamp, Step>, runKernel<1, BlendBeforeClamp, Step>},
        {floydSteinberg, runKernel<2, BlendAfterClamp, Step>, runKernel<2, BlendBeforeClamp, Step>},
        {runKernel<3, SinglePass, Step>, runKernel<3, BlendAfterClamp, Step>, runKernel<3, BlendBeforeClamp, Step>},
    };
    runs[d.choice.kernel - 1][d.choice.mode](d, step);
}

} // namespace tessel

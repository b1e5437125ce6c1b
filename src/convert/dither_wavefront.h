// Single-pass Floyd-Steinberg over several rows at once, on packed words (included by
// dither_engine.h).
//
// A pixel's error depends on its left neighbour and on the row above up to one column right,
// so row r + 1 can run WavefrontLag columns behind row r. The rows of a group advance together,
// each an independent dependency chain the processor overlaps, where one row at a time leaves
// it waiting on each pixel's table lookups; and the three channels travel as one word
// (dither.h), so the weighted sum, the rounding and the clamp cost what one channel did.
// Every pixel gets the same value as in runPass.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessel::diffusion {

// One row in flight: its biased errors go to `below` (column c at c + 1), the row above's are
// read from `above`. Entry 0 (column -1), entry width (the last column, whose error
// Floyd-Steinberg's row step loses) and entry width + 1 stay packed::NoError.
template <typename Cursor> struct WaveRow {
    Cursor cursor;
    const std::uint64_t *above;
    std::uint64_t *below;
    std::uint64_t last;
};

// (s + 8) / 16 per field, truncated toward zero as C division does, of a weighted sum of 16
// biased errors (field s + 4096): the floor of the shifted field, plus one where s + 8 is
// negative (bit 12 clear) and not a multiple of 16. The result is biased by 256.
inline std::uint64_t diffusedShare(std::uint64_t sum) {
    using namespace packed;
    const std::uint64_t v = sum + 8 * Ones;
    const std::uint64_t floor = v >> 4 & 0xFFF * Ones;
    const std::uint64_t inexact = ((v & 0xF * Ones) + 0xF * Ones) >> 4 & Ones;
    const std::uint64_t negative = ~v >> 12 & Ones;
    return floor + (inexact & negative);
}

template <typename Step, typename Cursor>
inline void wavePixel(Step &step, const PackedTables &t, WaveRow<Cursor> &row, std::int32_t x, bool keepError) {
    constexpr const KernelShape &k = kernelShapes[1];
    static_assert(k.half == 8 && k.divisor == 16 && k.current[1] == 0);
    constexpr std::uint64_t left = k.previous[1], above = k.previous[2], right = k.previous[3], last = k.current[0];
    const std::uint64_t sum =
        left * row.above[x] + above * row.above[x + 1] + right * row.above[x + 2] + last * row.last;
    const std::uint64_t u = step.packedStart(row.cursor, x) + diffusedShare(sum); // fields u + 256
    const std::uint64_t word = t.entry[0][u & 0x3FF] + t.entry[1][u >> 16 & 0x3FF] + t.entry[2][u >> 32 & 0x3FF];
    row.last = (word & packed::Channels) - step.quantisePacked(row.cursor, x, word);
    if (keepError) row.below[x + 1] = row.last;
}

// The optional order hooks of a step (dither.h).
template <typename Step> bool groupRefused(const Step &step) {
    if constexpr (requires { step.groupRefused(); }) return step.groupRefused();
    return false;
}
template <typename Step> bool endRows(Step &step) {
    if constexpr (requires { step.endRows(); }) return step.endRows();
    return true;
}
template <typename Step> void beginRows(Step &step) {
    if constexpr (requires { step.beginRows(); }) step.beginRows();
}

// Rows first .. first + N - 1 (N at most WavefrontRows). Error row (r + 1) mod Ring of the ring
// holds image row r's errors, so a group leaves row first - 1's untouched and can run again.
template <int N, typename Step> void waveGroup(Diffusion &d, Step &step, std::int32_t first) {
    constexpr int Ring = WavefrontRows + 1;
    const std::int32_t w = d.width;
    const std::size_t span = std::size_t(w) + 2;
    const PackedTables &t = step.packedTables();
    using Cursor = decltype(step.cursor(0));
    WaveRow<Cursor> rows[N];
    for (int j = 0; j < N; ++j) {
        const std::int32_t y = first + j;
        rows[j] = WaveRow<Cursor>{step.cursor(y), d.packedErrors.get() + std::size_t(y % Ring) * span,
                                  d.packedErrors.get() + std::size_t((y + 1) % Ring) * span, packed::NoError};
    }
    // Time t: row j is at column t - j * lag. All rows inside columns 0 .. w - 2 from t = steady.
    const std::int32_t steady = WavefrontLag * (N - 1), end = w - 1 + steady;
    for (std::int32_t time = 0; time <= end; ++time) {
        if (groupRefused(step)) return; // it runs again row by row: the rest would be wasted
        if (time >= steady && time <= w - 2) {
            for (int j = 0; j < N; ++j) wavePixel(step, t, rows[j], time - WavefrontLag * j, true);
            continue;
        }
        for (int j = 0; j < N; ++j) {
            const std::int32_t x = time - WavefrontLag * j;
            if (x >= 0 && x < w) wavePixel(step, t, rows[j], x, x < w - 1);
        }
    }
}

// Groups of WavefrontRows rows; a group a step refuses, and the last rows, one row at a time.
template <typename Step> void runWavefront(Diffusion &d, Step &step) {
    constexpr int N = WavefrontRows;
    static_assert(WavefrontLag >= 2);
    std::int32_t y = 0;
    for (; y + N <= d.height; y += N) {
        beginRows(step);
        waveGroup<N>(d, step, y);
        if (endRows(step)) continue;
        for (int j = 0; j < N; ++j) {
            beginRows(step);
            waveGroup<1>(d, step, y + j);
            endRows(step);
        }
    }
    for (; y < d.height; ++y) {
        beginRows(step);
        waveGroup<1>(d, step, y);
        endRows(step);
    }
}

} // namespace tessel::diffusion

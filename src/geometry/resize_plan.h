// The plan of one resize pass from n input samples to m output samples, made before any pixel
// is touched: the scale factor reduced by the gcd of the two lengths, the exact division by
// its denominator, for every output the run of inputs it weighs, and for the horizontal pass
// those runs as packed weight pairs and how far their loads read. The passes, the plain walk
// and the kernel tests all take their plan from planResizePass.
//
// Every output sample is (sum of weight x input + h) / d over a short run of neighbouring
// inputs whose weights add up to d: linear interpolation when the axis grows, exact areas when
// it shrinks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/alloc.h"

namespace tessel {

// p / q = m / n in lowest terms; d = max(p, q), s = min(p, q), h = d / 2 (rounding).
struct Scale {
    std::uint32_t p, q, d, s, h;
};

Scale scaleFor(std::uint32_t n, std::uint32_t m);

// Division by d of any n <= 255 * d + h as (n * mul) >> shift, h being the rounding the rows
// add before dividing. mul fits 32 bits, so the product is one 32 x 32 -> 64-bit multiply; for
// small d the product itself fits 32 bits (narrow).
struct Divider {
    std::uint64_t mul;
    unsigned shift;
    bool narrow; // (255 * d + h) * mul < 2^32
    std::uint32_t h;
    // For d small enough that 255 * d + h < 2^16, the same division in 16-bit lanes, as the
    // high half of a 16 x 16-bit product shifted right: ((n * mul16) >> 16) >> shift16.
    bool halves = false;
    std::uint16_t mul16 = 0;
    unsigned shift16 = 0;
};

// False when d is too large for 32-bit sums or no 32-bit multiplier is exact; the pass then
// takes the plain walk.
bool dividerFor(const Scale &sc, Divider *out);

// The inputs of one output: count neighbours from first; the first weighs head, the last
// tail, those between s. Weights of zero are left out, so a single input weighs d.
struct Taps {
    std::uint32_t first, count, head, tail;
};

// Output k samples input position k * s / d, left aligned; past the last input it repeats it.
void enlargeTaps(const Scale &sc, std::uint32_t n, std::uint32_t m, Taps *taps);

// Output k covers units [k*d, (k+1)*d) of a line of m*d = n*s units, input i covers
// [i*s, (i+1)*s); an input straddling a boundary gives each side its exact share. The walk
// never goes past the last input.
void reduceTaps(const Scale &sc, std::uint32_t m, Taps *taps);

// The weights of the taps as packed pairs, `pairs` per output (two 16-bit weights in 32 bits,
// zero past an output's last input), each pair repeated four times, ready for a 16-byte
// multiply-add over an input pair's channels. Weights must be below 2^15.
void packPairs(const Taps *taps, std::uint32_t m, std::uint32_t pairs, std::uint32_t s, std::uint32_t *out);

// The pair loads of the horizontal pass read up to ResizePairReach bytes a pair, and
// ResizePairSlack more, from an output's first input.
constexpr std::size_t ResizePairReach = 6, ResizePairSlack = 16;

// Everything one pass needs, made before the image is touched so that a failure leaves it alone.
struct ResizePass {
    Scale sc{};
    Divider div{};
    bool fast = false; // 32-bit sums and the multiply-and-shift division hold; else the plain walk
    Array<Taps> taps;  // one run per output, read by every path
    // Horizontal pass with weights below 2^15: every output takes the same number of input pairs,
    // each pair's two weights packed in 32 bits (zero past its last input) and repeated four
    // times, ready for a 16-byte multiply-add, so the loop has no data-dependent branch.
    std::uint32_t pairs = 0;
    Array<std::uint32_t> pairWeights;
    // Horizontal fast pass: the bytes a row of n pixels must be followed by for the pair loads to
    // stay inside it.
    std::size_t lineBytes = 0;
    // n = factor * m (a whole-number reduction): every output is the rounded mean of factor
    // neighbouring inputs, all of weight 1, and the divider has its 16-bit form; else 0.
    std::uint32_t factor = 0;
};

// The plan of the pass from n to m samples; across for the horizontal one. False with
// ErrOutOfMemory when its tables cannot be had.
bool planResizePass(std::uint32_t n, std::uint32_t m, bool across, ResizePass *out);

} // namespace tessel

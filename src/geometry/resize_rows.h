// The loops of a resize pass: the plain walks for scales whose denominator is too large for the
// fast passes, the row loops of the vertical pass, and the pixel loops of the horizontal pass.
// The horizontal pass's loop over packed weight pairs has several kernels; the widest one the
// processor supports is chosen once, the portable one runs everywhere. All give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/resize_plan.h"
#include "simd/cpu.h"

namespace tessel {

// One line of triples (blue, green, red) at inStep bytes apart into m triples outStep apart,
// by the plain per-line walk over the pass's taps (64-bit sums, a true division).
void resampleLine(const std::uint8_t *in, std::size_t inStep, std::uint8_t *out, std::size_t outStep, std::uint32_t m,
                  const ResizePass &plan);
// One output row of len bytes from the rows its taps name (rows[j] the taps' j-th input), by the
// same plain walk.
void resampleRows(const std::uint8_t *const *rows, const Taps &t, std::uint8_t *out, std::size_t len,
                  const ResizePass &plan);

// The vertical pass's row loops over len bytes.
// out[j] = (sums[j] + more[j] * w + h) / d.
void finishRow(std::uint8_t *out, const std::uint32_t *sums, const std::uint8_t *more, std::uint32_t w, std::size_t len,
               const Divider &div);
// out[j] = (sums[j] + h) / d.
void finishSums(std::uint8_t *out, const std::uint32_t *sums, std::size_t len, const Divider &div);
// out[j] = (a[j] * wa + b[j] * wb + h) / d.
void blendRows(std::uint8_t *out, const std::uint8_t *a, std::uint32_t wa, const std::uint8_t *b, std::uint32_t wb,
               std::size_t len, const Divider &div);
// A whole-number reduction's rows, count of them (3 or 4), all of weight 1, when the divider has
// its 16-bit form: out[j] = (the sum of rows[i][j] + h) / d.
void meanRows(std::uint8_t *out, const std::uint8_t *const *rows, std::uint32_t count, std::size_t len,
              const Divider &div);
// sums[j] = row[j] * w, and sums[j] += row[j] * w.
void startSums(std::uint32_t *sums, const std::uint8_t *row, std::uint32_t w, std::size_t len);
void addToSums(std::uint32_t *sums, const std::uint8_t *row, std::uint32_t w, std::size_t len);

// Sums of one output pixel's taps along a row of triples, channel by channel (any weights).
void weighPixel(const std::uint8_t *in, const Taps &t, std::uint32_t s, std::uint32_t *sums);

// The horizontal pass's pixel loop with packed pairs (packPairs): for each of part outputs j,
// the sums of its channels over `pairs` input pairs from in + 3 * taps[j].first, stored at
// sums + 3 * j. Each output may also write sums[3 * j + 3] (the next one's first sum, or one
// past the last), and the reads reach ResizePairReach * pairs + ResizePairSlack bytes from an
// output's first input (resize_plan.h).
using ResizePairKernel = void (*)(const std::uint8_t *in, const Taps *taps, const std::uint32_t *weights,
                                  std::uint32_t pairs, std::uint32_t part, std::uint32_t *sums);

using ResizePairKernelInfo = KernelInfo<ResizePairKernel>;

void resizePairsPortable(const std::uint8_t *in, const Taps *taps, const std::uint32_t *weights, std::uint32_t pairs,
                         std::uint32_t part, std::uint32_t *sums);
#if TESSEL_X86
void resizePairsSse2(const std::uint8_t *in, const Taps *taps, const std::uint32_t *weights, std::uint32_t pairs,
                     std::uint32_t part, std::uint32_t *sums);
void resizePairsAvx2(const std::uint8_t *in, const Taps *taps, const std::uint32_t *weights, std::uint32_t pairs,
                     std::uint32_t part, std::uint32_t *sums);
#elif TESSEL_NEON
void resizePairsNeon(const std::uint8_t *in, const Taps *taps, const std::uint32_t *weights, std::uint32_t pairs,
                     std::uint32_t part, std::uint32_t *sums);
#endif

// Every kernel of the target, fastest first; the portable one is last and always supported.
inline constexpr ResizePairKernelInfo ResizePairKernels[] = {
#if TESSEL_X86
    {"avx2", resizePairsAvx2, avx2Supported},
    {"sse2", resizePairsSse2, sse2Supported},
#elif TESSEL_NEON
    {"neon", resizePairsNeon, neonSupported},
#endif
    {"portable", resizePairsPortable, alwaysSupported},
};

// The horizontal pass of a whole-number reduction (ResizePass::factor k): out[3j + c] = (the
// sum of in[3(kj + i) + c] over i < k, plus h) / k for m outputs, the bytes the general pass
// gives for the same plan. Reads exactly the 3km bytes of the line. The kernels with SIMD
// serve the factors ResizeMeanWidest and below (others take the portable loop inside them);
// where only the portable one runs, the pass keeps the pair kernels, which are faster there.
using ResizeMeanKernel = void (*)(const std::uint8_t *in, std::uint32_t k, std::uint32_t m, const Divider &div,
                                  std::uint8_t *out);

using ResizeMeanKernelInfo = KernelInfo<ResizeMeanKernel>;

constexpr std::uint32_t ResizeMeanWidest = 4;

void resizeMeanPortable(const std::uint8_t *in, std::uint32_t k, std::uint32_t m, const Divider &div,
                        std::uint8_t *out);
#if TESSEL_X86
void resizeMeanAvx2(const std::uint8_t *in, std::uint32_t k, std::uint32_t m, const Divider &div, std::uint8_t *out);
#endif

inline constexpr ResizeMeanKernelInfo ResizeMeanKernels[] = {
#if TESSEL_X86
    {"avx2", resizeMeanAvx2, avx2Supported},
#endif
    {"portable", resizeMeanPortable, alwaysSupported},
};

// Both passes of a whole-number reduction at once, for one output row of m pixels: out[3j + c]
// = (the sum over r < ky of line r's mean, plus down.h) / ky, where line r's mean is the byte
// the horizontal kernel gives for output j of rows[r] (a reduction by kx). These are the bytes
// the two passes give one after the other, without the rows between them. Reads exactly the
// 3 * kx * m bytes of each row. The kernels with SIMD serve kx and ky up to ResizeMeanWidest;
// the portable one is where the others turn for the rest, and is not used by itself.
using ResizeBlockMeanKernel = void (*)(const std::uint8_t *const *rows, std::uint32_t ky, std::uint32_t kx,
                                       std::uint32_t m, const Divider &across, const Divider &down, std::uint8_t *out);

using ResizeBlockMeanKernelInfo = KernelInfo<ResizeBlockMeanKernel>;

void resizeBlockMeanPortable(const std::uint8_t *const *rows, std::uint32_t ky, std::uint32_t kx, std::uint32_t m,
                             const Divider &across, const Divider &down, std::uint8_t *out);
#if TESSEL_X86
void resizeBlockMeanAvx2(const std::uint8_t *const *rows, std::uint32_t ky, std::uint32_t kx, std::uint32_t m,
                         const Divider &across, const Divider &down, std::uint8_t *out);
#endif

inline constexpr ResizeBlockMeanKernelInfo ResizeBlockMeanKernels[] = {
#if TESSEL_X86
    {"avx2", resizeBlockMeanAvx2, avx2Supported},
#endif
    {"portable", resizeBlockMeanPortable, alwaysSupported},
};

} // namespace tessel

// The portable loops of a resize pass: the plain walks over the plan's taps, and the row loops,
// plain loops over bytes that the compiler widens; they run twice as wide where the processor
// has AVX2, and twice as wide again where the divider has its 16-bit form.
#include "geometry/resize_rows.h"

#include "simd/cpu.h"

namespace tessel {

namespace {

// The 16-bit form of the division (Divider::halves): out[j] = sumAt(j) / d for sums below 2^16.
// The last shift right is a second high-half multiply by 2^(16 - shift16), which the compiler
// keeps in 16-bit lanes where a variable shift it would not; so a vector holds twice as many.
TESSEL_LOOP_BODY std::uint16_t highHalf(std::uint16_t n, std::uint16_t mul) {
    return std::uint16_t((std::uint32_t(n) * mul) >> 16);
}

template <typename SumAt>
TESSEL_LOOP_BODY void divideHalves(std::uint8_t *__restrict out, std::size_t len, const Divider &div, SumAt sumAt) {
    const std::uint16_t mul = div.mul16;
    if (div.shift16 == 0) {
        for (std::size_t j = 0; j < len; ++j) out[j] = std::uint8_t(highHalf(sumAt(j), mul));
        return;
    }
    const std::uint16_t down = std::uint16_t(1u << (16 - div.shift16));
    for (std::size_t j = 0; j < len; ++j) out[j] = std::uint8_t(highHalf(highHalf(sumAt(j), mul), down));
}

TESSEL_LOOP_BODY void finishRowLoop(std::uint8_t *__restrict out, const std::uint32_t *__restrict sums,
                                    const std::uint8_t *__restrict more, std::uint32_t w, std::size_t len,
                                    const Divider &div) {
    const std::uint64_t mul = div.mul;
    const unsigned shift = div.shift;
    const std::uint32_t h = div.h, narrowMul = std::uint32_t(mul);
    if (div.halves) { // every sum, the last row's share and the rounding included, is below 2^16
        const std::uint16_t w16 = std::uint16_t(w), h16 = std::uint16_t(h);
        divideHalves(out, len, div, [&](std::size_t j) {
            std::uint16_t x = more[j];
            return std::uint16_t(std::uint16_t(sums[j]) + std::uint16_t(x * w16) + h16);
        });
        return;
    }
    if (div.narrow) {
        for (std::size_t j = 0; j < len; ++j) out[j] = std::uint8_t(((sums[j] + more[j] * w + h) * narrowMul) >> shift);
        return;
    }
    for (std::size_t j = 0; j < len; ++j)
        out[j] = std::uint8_t((std::uint64_t(sums[j] + more[j] * w + h) * mul) >> shift);
}

TESSEL_LOOP_BODY void finishSumsLoop(std::uint8_t *__restrict out, const std::uint32_t *__restrict sums,
                                     std::size_t len, const Divider &div) {
    const std::uint64_t mul = div.mul;
    const unsigned shift = div.shift;
    const std::uint32_t h = div.h, narrowMul = std::uint32_t(mul);
    if (div.halves) {
        const std::uint16_t h16 = std::uint16_t(h);
        divideHalves(out, len, div, [&](std::size_t j) { return std::uint16_t(std::uint16_t(sums[j]) + h16); });
        return;
    }
    if (div.narrow) {
        for (std::size_t j = 0; j < len; ++j) out[j] = std::uint8_t(((sums[j] + h) * narrowMul) >> shift);
        return;
    }
    for (std::size_t j = 0; j < len; ++j) out[j] = std::uint8_t((std::uint64_t(sums[j] + h) * mul) >> shift);
}

TESSEL_LOOP_BODY void blendRowsLoop(std::uint8_t *__restrict out, const std::uint8_t *__restrict a, std::uint32_t wa,
                                    const std::uint8_t *__restrict b, std::uint32_t wb, std::size_t len,
                                    const Divider &div) {
    const std::uint64_t mul = div.mul;
    const unsigned shift = div.shift;
    const std::uint32_t h = div.h, narrowMul = std::uint32_t(mul);
    if (div.halves) { // the weights are at most d, so every sum is below 2^16
        const std::uint16_t wa16 = std::uint16_t(wa), wb16 = std::uint16_t(wb), h16 = std::uint16_t(h);
        divideHalves(out, len, div, [&](std::size_t j) {
            std::uint16_t x = a[j], y = b[j];
            return std::uint16_t(std::uint16_t(x * wa16) + std::uint16_t(y * wb16) + h16);
        });
        return;
    }
    if (div.narrow) {
        for (std::size_t j = 0; j < len; ++j) out[j] = std::uint8_t(((a[j] * wa + b[j] * wb + h) * narrowMul) >> shift);
        return;
    }
    for (std::size_t j = 0; j < len; ++j)
        out[j] = std::uint8_t((std::uint64_t(a[j] * wa + b[j] * wb + h) * mul) >> shift);
}

// Three or four rows (a fourth of zeros for three) summed in 16-bit lanes: every sum is below 2^16.
TESSEL_LOOP_BODY void meanRowsLoop(std::uint8_t *__restrict out, const std::uint8_t *__restrict a,
                                   const std::uint8_t *__restrict b, const std::uint8_t *__restrict c,
                                   const std::uint8_t *__restrict d, bool four, std::size_t len, const Divider &div) {
    const std::uint16_t h16 = std::uint16_t(div.h);
    if (four) {
        divideHalves(out, len, div, [&](std::size_t j) {
            return std::uint16_t(std::uint16_t(a[j]) + std::uint16_t(b[j]) + std::uint16_t(c[j]) + std::uint16_t(d[j]) +
                                 h16);
        });
        return;
    }
    divideHalves(out, len, div, [&](std::size_t j) {
        return std::uint16_t(std::uint16_t(a[j]) + std::uint16_t(b[j]) + std::uint16_t(c[j]) + h16);
    });
}

TESSEL_LOOP_BODY void startSumsLoop(std::uint32_t *__restrict sums, const std::uint8_t *__restrict row, std::uint32_t w,
                                    std::size_t len) {
    for (std::size_t j = 0; j < len; ++j) sums[j] = row[j] * w;
}

TESSEL_LOOP_BODY void addToSumsLoop(std::uint32_t *__restrict sums, const std::uint8_t *__restrict row, std::uint32_t w,
                                    std::size_t len) {
    for (std::size_t j = 0; j < len; ++j) sums[j] += row[j] * w;
}

} // namespace

// Each output is its taps' weighted sum, rounded: the same runs the fast passes read.
void resampleLine(const std::uint8_t *in, std::size_t inStep, std::uint8_t *out, std::size_t outStep, std::uint32_t m,
                  const ResizePass &plan) {
    const std::uint64_t s = plan.sc.s, d = plan.sc.d, h = plan.sc.h;
    for (std::uint32_t k = 0; k < m; ++k, out += outStep) {
        const Taps &t = plan.taps[k];
        const std::uint8_t *p = in + inStep * t.first;
        std::uint64_t acc[3] = {0, 0, 0};
        for (std::uint32_t j = 0; j < t.count; ++j, p += inStep) {
            const std::uint64_t w = j == 0 ? t.head : j + 1 == t.count ? t.tail : s;
            for (int c = 0; c < 3; ++c) acc[c] += p[c] * w;
        }
        for (int c = 0; c < 3; ++c) out[c] = std::uint8_t((acc[c] + h) / d);
    }
}

void resampleRows(const std::uint8_t *const *rows, const Taps &t, std::uint8_t *out, std::size_t len,
                  const ResizePass &plan) {
    const std::uint64_t s = plan.sc.s, d = plan.sc.d, h = plan.sc.h;
    for (std::size_t x = 0; x < len; ++x) {
        std::uint64_t acc = 0;
        for (std::uint32_t j = 0; j < t.count; ++j)
            acc += rows[j][x] * (j == 0 ? t.head : j + 1 == t.count ? t.tail : s);
        out[x] = std::uint8_t((acc + h) / d);
    }
}

void finishRow(std::uint8_t *out, const std::uint32_t *sums, const std::uint8_t *more, std::uint32_t w, std::size_t len,
               const Divider &div) {
    WideLoop<finishRowLoop, CpuFeature::Avx2>::run(out, sums, more, w, len, div);
}

void finishSums(std::uint8_t *out, const std::uint32_t *sums, std::size_t len, const Divider &div) {
    WideLoop<finishSumsLoop, CpuFeature::Avx2>::run(out, sums, len, div);
}

void blendRows(std::uint8_t *out, const std::uint8_t *a, std::uint32_t wa, const std::uint8_t *b, std::uint32_t wb,
               std::size_t len, const Divider &div) {
    WideLoop<blendRowsLoop, CpuFeature::Avx2>::run(out, a, wa, b, wb, len, div);
}

void meanRows(std::uint8_t *out, const std::uint8_t *const *rows, std::uint32_t count, std::size_t len,
              const Divider &div) {
    WideLoop<meanRowsLoop, CpuFeature::Avx2>::run(out, rows[0], rows[1], rows[2], rows[count - 1], count == 4, len,
                                                  div);
}

void startSums(std::uint32_t *sums, const std::uint8_t *row, std::uint32_t w, std::size_t len) {
    WideLoop<startSumsLoop, CpuFeature::Avx2>::run(sums, row, w, len);
}

void addToSums(std::uint32_t *sums, const std::uint8_t *row, std::uint32_t w, std::size_t len) {
    WideLoop<addToSumsLoop, CpuFeature::Avx2>::run(sums, row, w, len);
}

void weighPixel(const std::uint8_t *in, const Taps &t, std::uint32_t s, std::uint32_t *sums) {
    const std::uint8_t *p = in + 3 * std::size_t(t.first);
    std::uint32_t b = p[0] * t.head, g = p[1] * t.head, r = p[2] * t.head;
    if (t.count > 1) {
        for (std::uint32_t j = 2; j < t.count; ++j) {
            p += 3;
            b += p[0] * s, g += p[1] * s, r += p[2] * s;
        }
        p += 3;
        b += p[0] * t.tail, g += p[1] * t.tail, r += p[2] * t.tail;
    }
    sums[0] = b, sums[1] = g, sums[2] = r;
}

// Each pair: the low weight on the first input's channels, the high one on the second's.
void resizePairsPortable(const std::uint8_t *in, const Taps *taps, const std::uint32_t *weights, std::uint32_t pairs,
                         std::uint32_t part, std::uint32_t *sums) {
    for (std::uint32_t j = 0; j < part; ++j, weights += 4 * pairs) {
        const std::uint8_t *p = in + 3 * std::size_t(taps[j].first);
        std::uint32_t acc[3] = {0, 0, 0};
        for (std::uint32_t q = 0; q < pairs; ++q, p += 6) {
            std::uint32_t w = weights[4 * q], low = w & 0xFFFF, high = w >> 16;
            for (int c = 0; c < 3; ++c) acc[c] += p[c] * low + p[c + 3] * high;
        }
        sums[3 * j] = acc[0], sums[3 * j + 1] = acc[1], sums[3 * j + 2] = acc[2];
    }
}

// The multiply-and-shift is exact for every sum of k bytes plus the rounding.
void resizeMeanPortable(const std::uint8_t *in, std::uint32_t k, std::uint32_t m, const Divider &div,
                        std::uint8_t *out) {
    for (std::uint32_t j = 0; j < m; ++j, out += 3) {
        std::uint32_t acc[3] = {div.h, div.h, div.h};
        for (std::uint32_t i = 0; i < k; ++i, in += 3)
            for (int c = 0; c < 3; ++c) acc[c] += in[c];
        for (int c = 0; c < 3; ++c) out[c] = std::uint8_t((acc[c] * div.mul) >> div.shift);
    }
}

// Each row's mean of kx inputs rounded as the horizontal kernel rounds it, then their mean.
void resizeBlockMeanPortable(const std::uint8_t *const *rows, std::uint32_t ky, std::uint32_t kx, std::uint32_t m,
                             const Divider &across, const Divider &down, std::uint8_t *out) {
    for (std::size_t at = 0; at < 3 * std::size_t(m); ++at) {
        const std::size_t first = at / 3 * 3 * kx + at % 3; // the channel's byte in the output's first input
        std::uint64_t acc = down.h;
        for (std::uint32_t r = 0; r < ky; ++r) {
            std::uint64_t sum = across.h;
            for (std::uint32_t i = 0; i < kx; ++i) sum += rows[r][first + 3 * std::size_t(i)];
            acc += (sum * across.mul) >> across.shift;
        }
        out[at] = std::uint8_t((acc * down.mul) >> down.shift);
    }
}

} // namespace tessel

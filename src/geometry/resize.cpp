// Resize: separable, a horizontal pass for the width and a vertical one for the height. Each
// pass interpolates linearly when its axis grows and averages exact areas when it shrinks, on
// the scale factor reduced by the gcd of the two lengths: integer arithmetic only.
//
// Every output sample is (sum of weight x input + h) / d over a short run of neighbouring
// inputs whose weights add up to d. The passes work out those runs once per image, add up
// whole rows in 32-bit accumulators (plain loops over bytes, which the compiler vectorises)
// and divide with an exact multiply-and-shift. Denominators too large for 32-bit sums take
// the plain per-line walk instead; both give the same bytes.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

// The plain loops over a row of bytes run twice as wide where the processor has AVX2; the
// choice is made once, when the library is loaded.
#if defined(__x86_64__) && defined(__GNUC__)
#define ROW_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define ROW_LOOP
#endif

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

// ---- The plain walk, one line at a time (used when d is too large for the fast passes) ----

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

// ---- The fast passes ----

// Division by d of any n <= 255 * d + h as (n * mul) >> shift. With mul = ceil(2^shift / d)
// and e = mul * d - 2^shift (0 <= e < d): n * mul / 2^shift = n / d + n * e / (d * 2^shift),
// so for n = q * d + r (r <= d - 1) the floor is still q whenever n * e < 2^shift. The shift
// is the smallest for which that holds at the largest n; mul must fit 32 bits so that the
// product is one 32 x 32 -> 64-bit multiply. For small d the product itself fits 32 bits.
struct Divider {
    std::uint64_t mul;
    unsigned shift;
    bool narrow; // (255 * d + h) * mul < 2^32
};

bool dividerFor(const Scale &sc, Divider *out) {
    if (sc.d > (1u << 24)) return false; // 255 * d + h must fit a 32-bit sum
    std::uint64_t largest = 255ull * sc.d + sc.h;
    for (unsigned shift = 0; shift < 64; ++shift) {
        std::uint64_t power = 1ull << shift, mul = (power + sc.d - 1) / sc.d, e = mul * sc.d - power;
        if (mul > UINT32_MAX) return false;
        if (largest * e < power) {
            *out = {mul, shift, largest * mul <= UINT32_MAX};
            return true;
        }
    }
    return false;
}

// The inputs of one output: count neighbours from first; the first weighs head, the last
// tail, those between s. Weights of zero are left out, so a single input weighs d.
struct Taps {
    std::uint32_t first, count, head, tail;
};

void addTap(Taps &t, std::uint32_t index, std::uint32_t weight) {
    if (weight == 0) return;
    if (t.count++ == 0) t.first = index, t.head = weight;
    t.tail = weight;
}

// Output k samples input position k * s / d, left aligned; past the last input it repeats it.
void enlargeTaps(const Scale &sc, std::uint32_t n, std::uint32_t m, Taps *taps) {
    std::uint32_t i = 0, f = 0; // position k * s as i * d + f, advanced without dividing
    for (std::uint32_t k = 0; k < m; ++k) {
        Taps t{0, 0, 0, 0};
        addTap(t, i, i + 1 < n ? sc.d - f : sc.d);
        if (i + 1 < n) addTap(t, i + 1, f);
        taps[k] = t;
        for (f += sc.s; f >= sc.d; f -= sc.d) ++i;
    }
}

// Output k covers units [k*d, (k+1)*d) of a line of m*d = n*s units, input i covers
// [i*s, (i+1)*s); an input straddling a boundary gives each side its exact share. The walk
// never goes past the last input.
void reduceTaps(const Scale &sc, std::uint32_t m, Taps *taps) {
    std::uint64_t counter = sc.d;
    std::uint32_t at = 0;
    for (std::uint32_t k = 0; k < m; ++k) {
        Taps t{0, 0, 0, 0};
        counter -= sc.d;
        if (k > 0) addTap(t, at++, std::uint32_t(counter));
        for (counter += sc.s; counter < sc.d; counter += sc.s) addTap(t, at++, sc.s);
        addTap(t, at, std::uint32_t(sc.d - counter + sc.s));
        taps[k] = t;
    }
}

// Accumulator lengths are bounded, so the working sums of a row stay in the first-level cache.
constexpr std::size_t ChunkValues = 4096;
// The pair loads of the horizontal pass read at most PairReach * pairs + PairSlack bytes from
// an output's first input.
constexpr std::size_t PairReach = 6, PairSlack = 16;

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
    bool avx2 = false;
    Array<std::uint32_t> pairWeights;
    Buffer line; // horizontal pass: the last row, with room for reads past its end
};

// The weights of the taps as packed pairs, `pairs` per output, each repeated four times.
void packPairs(const Taps *taps, std::uint32_t m, std::uint32_t pairs, std::uint32_t s, std::uint32_t *out) {
    for (std::uint32_t k = 0; k < m; ++k, out += 4 * pairs) {
        const Taps &t = taps[k];
        std::memset(out, 0, sizeof *out * 4 * pairs);
        for (std::uint32_t j = 0; j < t.count; ++j) {
            std::uint32_t w = j == 0 ? t.head : j + 1 == t.count ? t.tail : s;
            for (std::uint32_t c = 0; c < 4; ++c) out[j / 2 * 4 + c] |= w << (j % 2 * 16);
        }
    }
}

bool prepareLine(std::uint32_t n, std::uint32_t m, Pass *pass) {
    std::uint32_t most = 0;
    for (std::uint32_t k = 0; k < m; ++k) most = std::max(most, pass->taps[k].count);
    if (pass->sc.d < (1u << 15)) pass->pairs = (most + 1) / 2;
#if defined(__x86_64__) && defined(__GNUC__)
    pass->avx2 = __builtin_cpu_supports("avx2");
#endif
    pass->line = allocZeroedBuffer(3 * std::size_t(n) + PairReach * pass->pairs + PairSlack);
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

// out[j] = (sums[j] + more[j] * w + h) / d.
ROW_LOOP void finishRow(std::uint8_t *__restrict out, const std::uint32_t *__restrict sums,
                       const std::uint8_t *__restrict more, std::uint32_t w, std::size_t len, const Pass &pass) {
    const std::uint64_t mul = pass.div.mul;
    const unsigned shift = pass.div.shift;
    const std::uint32_t h = pass.sc.h, narrowMul = std::uint32_t(mul);
    if (pass.div.narrow) {
        for (std::size_t j = 0; j < len; ++j) out[j] = std::uint8_t(((sums[j] + more[j] * w + h) * narrowMul) >> shift);
        return;
    }
    for (std::size_t j = 0; j < len; ++j)
        out[j] = std::uint8_t((std::uint64_t(sums[j] + more[j] * w + h) * mul) >> shift);
}

// out[j] = (sums[j] + h) / d.
ROW_LOOP void finishSums(std::uint8_t *__restrict out, const std::uint32_t *__restrict sums, std::size_t len,
                        const Pass &pass) {
    const std::uint64_t mul = pass.div.mul;
    const unsigned shift = pass.div.shift;
    const std::uint32_t h = pass.sc.h, narrowMul = std::uint32_t(mul);
    if (pass.div.narrow) {
        for (std::size_t j = 0; j < len; ++j) out[j] = std::uint8_t(((sums[j] + h) * narrowMul) >> shift);
        return;
    }
    for (std::size_t j = 0; j < len; ++j) out[j] = std::uint8_t((std::uint64_t(sums[j] + h) * mul) >> shift);
}

// out[j] = (a[j] * wa + b[j] * wb + h) / d.
ROW_LOOP void blendRows(std::uint8_t *__restrict out, const std::uint8_t *__restrict a, std::uint32_t wa,
                       const std::uint8_t *__restrict b, std::uint32_t wb, std::size_t len, const Pass &pass) {
    const std::uint64_t mul = pass.div.mul;
    const unsigned shift = pass.div.shift;
    const std::uint32_t h = pass.sc.h, narrowMul = std::uint32_t(mul);
    if (pass.div.narrow) {
        for (std::size_t j = 0; j < len; ++j) out[j] = std::uint8_t(((a[j] * wa + b[j] * wb + h) * narrowMul) >> shift);
        return;
    }
    for (std::size_t j = 0; j < len; ++j)
        out[j] = std::uint8_t((std::uint64_t(a[j] * wa + b[j] * wb + h) * mul) >> shift);
}

ROW_LOOP void startSums(std::uint32_t *__restrict sums, const std::uint8_t *__restrict row, std::uint32_t w,
                       std::size_t len) {
    for (std::size_t j = 0; j < len; ++j) sums[j] = row[j] * w;
}

ROW_LOOP void addToSums(std::uint32_t *__restrict sums, const std::uint8_t *__restrict row, std::uint32_t w,
                       std::size_t len) {
    for (std::size_t j = 0; j < len; ++j) sums[j] += row[j] * w;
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
        blendRows(out, first, t.head, last, t.tail, len, pass);
        return;
    }
    std::uint32_t *sums = pass.sums.get();
    for (std::size_t x = 0; x < len; x += ChunkValues) {
        std::size_t part = std::min(ChunkValues, len - x);
        startSums(sums, first + x, t.head, part);
        for (const std::uint8_t *row = first + stride; row != last; row += stride)
            addToSums(sums, row + x, pass.sc.s, part);
        finishRow(out + x, sums, last + x, t.tail, part, pass);
    }
}

// Sums of one output pixel's taps along a row of triples, channel by channel.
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

#if defined(__SSE2__)
// Two neighbouring triples as 16-bit lanes b0 b1 g0 g1 r0 r1 . . (reads 8 bytes from p).
inline __m128i pairAt(const std::uint8_t *p) {
    std::uint64_t bytes;
    std::memcpy(&bytes, p, 8);
    __m128i a = _mm_unpacklo_epi8(_mm_cvtsi64_si128(std::int64_t(bytes)), _mm_setzero_si128());
    return _mm_unpacklo_epi16(a, _mm_srli_si128(a, 6));
}

// As weighPixel, a pair of inputs per multiply-add; writes four sums, the fourth being
// scratch that the next pixel overwrites. Reads up to 6 * pairs + 2 bytes past the first input.
inline void weighPixelPairs(const std::uint8_t *p, const std::uint32_t *weights, std::uint32_t pairs,
                            std::uint32_t *sums) {
    __m128i acc = _mm_setzero_si128();
    for (std::uint32_t j = 0; j < pairs; ++j, p += 6) {
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(weights) + j);
        acc = _mm_add_epi32(acc, _mm_madd_epi16(pairAt(p), w));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(sums), acc);
}

// Reading ahead of the walk keeps the row streaming in from memory.
inline void prefetchAhead(const std::uint8_t *p) { _mm_prefetch(reinterpret_cast<const char *>(p + 768), _MM_HINT_T0); }

void weighPixelsSse2(const std::uint8_t *in, const Taps *taps, const std::uint32_t *weights, std::uint32_t pairs,
                     std::uint32_t part, std::uint32_t *sums) {
    for (std::uint32_t j = 0; j < part; ++j, weights += 4 * pairs) {
        const std::uint8_t *p = in + 3 * std::size_t(taps[j].first);
        prefetchAhead(p);
        weighPixelPairs(p, weights, pairs, sums + 3 * j);
    }
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define TARGET_AVX2 __attribute__((target("avx2")))

// 16 bytes from p, and from q, in the two halves of one register.
TARGET_AVX2 inline __m256i twoLoads(const void *p, const void *q) {
    __m128i low = _mm_loadu_si128(static_cast<const __m128i *>(p));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), _mm_loadu_si128(static_cast<const __m128i *>(q)), 1);
}

// Two output pixels at once, one per half: each 16-byte load holds four inputs, which two
// shuffles lay out as the pairs (0, 1) and (2, 3). Reads up to 6 * pairs + 10 bytes from each
// output's first input; an odd last pixel goes the 16-byte way.
TARGET_AVX2 void weighPixelsAvx2(const std::uint8_t *in, const Taps *taps, const std::uint32_t *weights,
                          std::uint32_t pairs, std::uint32_t part, std::uint32_t *sums) {
    const __m256i first = _mm256_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1, //
                                           0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
    const __m256i second = _mm256_setr_epi8(6, -1, 9, -1, 7, -1, 10, -1, 8, -1, 11, -1, -1, -1, -1, -1, //
                                            6, -1, 9, -1, 7, -1, 10, -1, 8, -1, 11, -1, -1, -1, -1, -1);
    std::uint32_t j = 0;
    for (; j + 1 < part; j += 2, weights += 8 * pairs) {
        const std::uint8_t *a = in + 3 * std::size_t(taps[j].first), *b = in + 3 * std::size_t(taps[j + 1].first);
        prefetchAhead(b);
        __m256i acc = _mm256_setzero_si256();
        for (std::uint32_t q = 0; q < pairs; q += 2, a += 12, b += 12) {
            __m256i x = twoLoads(a, b), w = twoLoads(weights + 4 * q, weights + 4 * (pairs + q));
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_shuffle_epi8(x, first), w));
            if (q + 1 < pairs) {
                __m256i w = twoLoads(weights + 4 * (q + 1), weights + 4 * (pairs + q + 1));
                acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_shuffle_epi8(x, second), w));
            }
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(sums + 3 * j), _mm256_castsi256_si128(acc));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(sums + 3 * j + 3), _mm256_extracti128_si256(acc, 1));
    }
    if (j < part) weighPixelPairs(in + 3 * std::size_t(taps[j].first), weights, pairs, sums + 3 * j);
}
#endif

// One row of the horizontal pass: m output pixels, a chunk of them at a time.
void weighLine(const std::uint8_t *in, std::uint8_t *out, std::uint32_t m, const Pass &pass) {
    constexpr std::uint32_t chunkPixels = ChunkValues / 3;
    std::uint32_t *sums = pass.sums.get();
    for (std::uint32_t k = 0; k < m; k += chunkPixels) {
        std::uint32_t part = std::min(chunkPixels, m - k);
        const Taps *taps = pass.taps.get() + k;
#if defined(__SSE2__)
        if (pass.pairs) {
            const std::uint32_t *weights = pass.pairWeights.get() + std::size_t(k) * pass.pairs * 4;
#if defined(__x86_64__) && defined(__GNUC__)
            if (pass.avx2)
                weighPixelsAvx2(in, taps, weights, pass.pairs, part, sums);
            else
#endif
                weighPixelsSse2(in, taps, weights, pass.pairs, part, sums);
        } else
#endif
            for (std::uint32_t j = 0; j < part; ++j) weighPixel(in, taps[j], pass.sc.s, sums + 3 * j);
        finishSums(out + 3 * std::size_t(k), sums, 3 * std::size_t(part), pass);
    }
}

void horizontalPass(const DibHandle *source, DibHandle *target, const Pass &pass) {
    const BitmapInfoHeader &s = dibHeader(source), &t = dibHeader(target);
    // The pair loads read a little past a row's last pixel: rows near the end of the block
    // are read from a copy with room after it.
    std::size_t reach = 3 * std::size_t(s.biWidth) + PairReach * pass.pairs + PairSlack;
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

// The AVX2 kernel of the horizontal resize pass: two outputs at once, one per 128-bit half.
#include <immintrin.h>

#include "geometry/resize_rows.h"
#include "simd/cpu.h"

namespace tessel {

namespace {

// 16 bytes from p, and from q, in the two halves of one register.
TESSEL_TARGET_AVX2 inline __m256i twoLoads(const void *p, const void *q) {
    __m128i low = _mm_loadu_si128(static_cast<const __m128i *>(p));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), _mm_loadu_si128(static_cast<const __m128i *>(q)), 1);
}

// Each 16-byte load holds four inputs, which two shuffles lay out as the pairs (0, 1) and
// (2, 3). Reads up to 6 * pairs + 10 bytes from each output's first input; an odd last pixel
// goes the 16-byte way. Known counts of pairs (Pairs > 0) unroll the inner loop.
template <std::uint32_t Pairs>
TESSEL_TARGET_AVX2 inline void weighPairs(const std::uint8_t *in, const Taps *taps, const std::uint32_t *weights,
                                          std::uint32_t pairs, std::uint32_t part, std::uint32_t *sums) {
    if (Pairs > 0) pairs = Pairs;
    const __m256i first = _mm256_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1, //
                                           0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
    const __m256i second = _mm256_setr_epi8(6, -1, 9, -1, 7, -1, 10, -1, 8, -1, 11, -1, -1, -1, -1, -1, //
                                            6, -1, 9, -1, 7, -1, 10, -1, 8, -1, 11, -1, -1, -1, -1, -1);
    std::uint32_t j = 0;
    for (; j + 1 < part; j += 2, weights += 8 * pairs) {
        const std::uint8_t *a = in + 3 * std::size_t(taps[j].first), *b = in + 3 * std::size_t(taps[j + 1].first);
        // Reading ahead of the walk keeps the row streaming in from memory.
        _mm_prefetch(reinterpret_cast<const char *>(b + 768), _MM_HINT_T0);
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
    if (j < part) resizePairsSse2(in, taps + j, weights, pairs, 1, sums + 3 * j);
}

} // namespace

TESSEL_TARGET_AVX2 void resizePairsAvx2(const std::uint8_t *in, const Taps *taps, const std::uint32_t *weights,
                                        std::uint32_t pairs, std::uint32_t part, std::uint32_t *sums) {
    switch (pairs) {
    case 1: return weighPairs<1>(in, taps, weights, pairs, part, sums);
    case 2: return weighPairs<2>(in, taps, weights, pairs, part, sums);
    case 3: return weighPairs<3>(in, taps, weights, pairs, part, sums);
    default: return weighPairs<0>(in, taps, weights, pairs, part, sums);
    }
}

} // namespace tessel

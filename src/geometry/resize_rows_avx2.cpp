// The AVX2 kernels of the horizontal resize pass: two outputs at once, one per 128-bit half.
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

// For a reduction by k (2 to 4), where one output's 3k bytes sit at the start of a 16-byte load:
// the order that puts each channel's k bytes in the two byte pairs of a 32-bit group (zeros
// where k is short of 4), so that a pair-adding multiply and a horizontal add give its sums.
TESSEL_TARGET_AVX2 inline __m256i meanOrder(std::uint32_t k) {
    if (k == 2)
        return _mm256_setr_epi8(0, 3, -1, -1, 1, 4, -1, -1, 2, 5, -1, -1, -1, -1, -1, -1, //
                                0, 3, -1, -1, 1, 4, -1, -1, 2, 5, -1, -1, -1, -1, -1, -1);
    if (k == 3)
        return _mm256_setr_epi8(0, 3, 6, -1, 1, 4, 7, -1, 2, 5, 8, -1, -1, -1, -1, -1, //
                                0, 3, 6, -1, 1, 4, 7, -1, 2, 5, 8, -1, -1, -1, -1, -1);
    return _mm256_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1, //
                            0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1);
}

// One output's pair sums in each half: outputs at a and b, 3k bytes apart.
TESSEL_TARGET_AVX2 inline __m256i meanPairs(const std::uint8_t *a, const std::uint8_t *b, __m256i order) {
    return _mm256_maddubs_epi16(_mm256_shuffle_epi8(twoLoads(a, b), order), _mm256_set1_epi8(1));
}

// Sums (16-bit) plus the rounding, divided by k: the high half of a product (for k up to 4 the
// 16-bit divider needs no further shift).
TESSEL_TARGET_AVX2 inline __m256i divideMeans(__m256i sums, __m256i h, __m256i mul) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(sums, h), mul);
}

} // namespace

// Eight outputs a round: output j + r in the low half and j + 4 + r in the high half of four
// registers; two horizontal adds give each half four outputs' sums as (b, g, r, 0) in order,
// which pack to bytes and close up to 12 bytes a half. The stores write 4 bytes past the 24 of
// a round and the loads read 16 - 3k past an output, so the last outputs go the portable way.
TESSEL_TARGET_AVX2 void resizeMeanAvx2(const std::uint8_t *in, std::uint32_t k, std::uint32_t m, const Divider &div,
                                       std::uint8_t *out) {
    if (k < 2 || k > ResizeMeanWidest || !div.halves || div.shift16 != 0) return resizeMeanPortable(in, k, m, div, out);
    const std::size_t step = 3 * std::size_t(k);
    const __m256i order = meanOrder(k);
    // Made once, before the loop: the byte stores could alias the divider.
    const __m256i h = _mm256_set1_epi16(std::int16_t(div.h)), mul = _mm256_set1_epi16(std::int16_t(div.mul16));
    const __m256i close = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, //
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    std::uint32_t j = 0;
    for (; j + 10 <= m; j += 8, in += 8 * step, out += 24) {
        // The processor's own prefetch does not keep up here: every line of a round is asked
        // for 2 KB ahead (a round reads 24k bytes, at most 96: less than two lines).
        _mm_prefetch(reinterpret_cast<const char *>(in + 2048), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char *>(in + 2048 + 64), _MM_HINT_T0);
        __m256i s0 = meanPairs(in, in + 4 * step, order), s1 = meanPairs(in + step, in + 5 * step, order);
        __m256i s2 = meanPairs(in + 2 * step, in + 6 * step, order),
                s3 = meanPairs(in + 3 * step, in + 7 * step, order);
        __m256i low = divideMeans(_mm256_hadd_epi16(s0, s1), h, mul),
                high = divideMeans(_mm256_hadd_epi16(s2, s3), h, mul);
        __m256i bytes = _mm256_shuffle_epi8(_mm256_packus_epi16(low, high), close);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 12), _mm256_extracti128_si256(bytes, 1));
    }
    resizeMeanPortable(in, k, m - j, div, out);
}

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

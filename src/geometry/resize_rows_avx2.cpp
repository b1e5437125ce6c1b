// The AVX2 kernels of the horizontal resize pass: two outputs at once, one per 128-bit half.
#include <algorithm>
#include <cstring>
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

// For a reduction by k (2 to 4): the order that puts each channel's k bytes of one output in
// the two byte pairs of a 32-bit group (zeros where k is short of 4), so that two pair-adding
// multiplies give its sum; the output's 3k bytes start `back` bytes into a 16-byte load.
struct MeanOrder {
    alignas(32) std::int8_t bytes[32];
};

constexpr MeanOrder meanOrder(std::uint32_t k, std::uint32_t back) {
    MeanOrder order{};
    for (std::uint32_t i = 0; i < 32; ++i) {
        const std::uint32_t channel = i % 16 / 4, input = i % 4;
        order.bytes[i] = channel < 3 && input < k ? std::int8_t(back + 3 * input + channel) : std::int8_t(-1);
    }
    return order;
}

// Per k from 2: the order for loads at an output's first byte, and for loads that end at its
// last byte (16 - 3k bytes before it), which the last outputs of a line take.
constexpr MeanOrder MeanOrders[3][2] = {
    {meanOrder(2, 0), meanOrder(2, 10)}, {meanOrder(3, 0), meanOrder(3, 7)}, {meanOrder(4, 0), meanOrder(4, 4)}};

TESSEL_TARGET_AVX2 inline __m256i loadOrder(const MeanOrder &order) {
    return _mm256_load_si256(reinterpret_cast<const __m256i *>(order.bytes));
}

// One output's channel sums (b, g, r, 0) as 32-bit lanes in each half: outputs loaded at a and
// b. Two pair-adding multiplies close the sums, where a horizontal add would take the shuffle
// port twice.
TESSEL_TARGET_AVX2 inline __m256i meanSums(const std::uint8_t *a, const std::uint8_t *b, __m256i order) {
    const __m256i pairs = _mm256_maddubs_epi16(_mm256_shuffle_epi8(twoLoads(a, b), order), _mm256_set1_epi8(1));
    return _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
}

// The means of a round's eight outputs in 16-bit lanes, before they are packed: outputs r in
// low's half and 4 + r in high's, each as (b, g, r, 0).
struct MeanWords {
    __m256i low, high;
};

// Eight outputs loaded from in, step bytes apart, by the given order, plus the rounding h and
// divided by the 16-bit multiplier (for k up to 4 it needs no further shift). Output r goes in
// the low half and 4 + r in the high half of four registers; two packs put each half's four
// outputs in order.
TESSEL_TARGET_AVX2 inline MeanWords meanWords(const std::uint8_t *in, std::size_t step, __m256i order, __m256i h,
                                              __m256i mul) {
    __m256i s0 = meanSums(in, in + 4 * step, order), s1 = meanSums(in + step, in + 5 * step, order);
    __m256i s2 = meanSums(in + 2 * step, in + 6 * step, order), s3 = meanSums(in + 3 * step, in + 7 * step, order);
    return {_mm256_mulhi_epu16(_mm256_add_epi16(_mm256_packs_epi32(s0, s1), h), mul),
            _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_packs_epi32(s2, s3), h), mul)};
}

// The words as bytes, closed up to the first 12 bytes of each half.
TESSEL_TARGET_AVX2 inline __m256i closeWords(MeanWords w) {
    const __m256i close = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, //
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    return _mm256_shuffle_epi8(_mm256_packus_epi16(w.low, w.high), close);
}

// A round's 24 bytes; the second store writes 4 bytes past them.
TESSEL_TARGET_AVX2 inline void storeRound(std::uint8_t *out, __m256i bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 12), _mm256_extracti128_si256(bytes, 1));
}

// How one line of a reduction by k is read: the orders of loads ahead of and behind an output,
// how far behind, and its divider as 16-bit lanes (made once, before the loop: the byte stores
// could alias the divider).
struct MeanLine {
    std::size_t step, back;
    __m256i ahead, behind, h, mul;
};

TESSEL_TARGET_AVX2 inline MeanLine meanLine(std::uint32_t k, const Divider &div) {
    return {3 * std::size_t(k),
            16 - 3 * std::size_t(k),
            loadOrder(MeanOrders[k - 2][0]),
            loadOrder(MeanOrders[k - 2][1]),
            _mm256_set1_epi16(std::int16_t(div.h)),
            _mm256_set1_epi16(std::int16_t(div.mul16))};
}

// The kernels serve k from 2 to 4 with the 16-bit divider that needs no shift, on lines of at
// least 10 outputs (so that the loads behind the last ones start inside the line).
bool meanServed(std::uint32_t k, const Divider &div) {
    return k >= 2 && k <= ResizeMeanWidest && div.halves && div.shift16 == 0;
}

// The words of outputs j to j + 7 of a line at in, from loads ahead of or behind each output.
TESSEL_TARGET_AVX2 inline MeanWords lineWords(const std::uint8_t *in, std::uint32_t j, bool behind,
                                              const MeanLine &line) {
    const std::uint8_t *from = in + line.step * j - (behind ? line.back : 0);
    // The processor's own prefetch does not keep up here: every line of a round is asked for
    // 2 KB ahead (a round reads 24k bytes, at most 96: less than two lines).
    _mm_prefetch(reinterpret_cast<const char *>(from + 2048), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char *>(from + 2048 + 64), _MM_HINT_T0);
    return meanWords(from, line.step, behind ? line.behind : line.ahead, line.h, line.mul);
}

// Rounds of eight outputs, round(j, behind) giving the bytes of outputs j to j + 7. A round's
// loads ahead read 16 - 3k bytes past its last output and its stores write 4 past it, so the
// last outputs of the line (up to 9) take rounds whose loads end at each output's last byte
// and whose bytes go through a buffer: nothing past the line is read or written. Those rounds
// may repeat outputs already made, with the same bytes. m is at least 10, so they start at 2
// or later, where every load behind an output starts inside the line.
template <typename Round> TESSEL_TARGET_AVX2 inline void walkRounds(std::uint32_t m, std::uint8_t *out, Round round) {
    std::uint32_t j = 0;
    for (; j + 10 <= m; j += 8) storeRound(out + 3 * std::size_t(j), round(j, false));
    while (j < m) {
        const std::uint32_t first = std::min(j, m - 8);
        std::uint8_t bytes[28];
        storeRound(bytes, round(first, true));
        std::memcpy(out + 3 * std::size_t(first), bytes, 24);
        j = first + 8;
    }
}

// One line's rounds.
struct LineRounds {
    const std::uint8_t *in;
    MeanLine line;
    TESSEL_TARGET_AVX2 __m256i operator()(std::uint32_t j, bool behind) const {
        return closeWords(lineWords(in, j, behind, line));
    }
};

// The rounds of a block: each row's means in 16-bit lanes, added down and divided again.
struct BlockRounds {
    const std::uint8_t *const *rows;
    std::uint32_t count;
    MeanLine line;
    __m256i h, mul;
    TESSEL_TARGET_AVX2 __m256i operator()(std::uint32_t j, bool behind) const {
        MeanWords sum = lineWords(rows[0], j, behind, line);
        for (std::uint32_t r = 1; r < count; ++r) {
            const MeanWords w = lineWords(rows[r], j, behind, line);
            sum = {_mm256_add_epi16(sum.low, w.low), _mm256_add_epi16(sum.high, w.high)};
        }
        return closeWords({_mm256_mulhi_epu16(_mm256_add_epi16(sum.low, h), mul),
                           _mm256_mulhi_epu16(_mm256_add_epi16(sum.high, h), mul)});
    }
};

} // namespace

TESSEL_TARGET_AVX2 void resizeMeanAvx2(const std::uint8_t *in, std::uint32_t k, std::uint32_t m, const Divider &div,
                                       std::uint8_t *out) {
    if (m < 10 || !meanServed(k, div)) return resizeMeanPortable(in, k, m, div, out);
    walkRounds(m, out, LineRounds{in, meanLine(k, div)});
}

TESSEL_TARGET_AVX2 void resizeBlockMeanAvx2(const std::uint8_t *const *rows, std::uint32_t ky, std::uint32_t kx,
                                            std::uint32_t m, const Divider &across, const Divider &down,
                                            std::uint8_t *out) {
    if (m < 10 || !meanServed(kx, across) || !meanServed(ky, down))
        return resizeBlockMeanPortable(rows, ky, kx, m, across, down, out);
    const __m256i h = _mm256_set1_epi16(std::int16_t(down.h)), mul = _mm256_set1_epi16(std::int16_t(down.mul16));
    walkRounds(m, out, BlockRounds{rows, ky, meanLine(kx, across), h, mul});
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

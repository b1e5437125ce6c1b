// The AVX2 kernel of the turn by any angle: per pixel inside, the top pair of neighbours in the
// low 128-bit lane and the bottom pair in the high one, spread by one shuffle to 16-bit lanes
// b0 b1 g0 g1 r0 r1 and blended across by one multiply-add; the two rows' results meet as pairs
// for the multiply-add down. The portable kernel's sums, in the same order of rounding.
#include <cstring>
#include <immintrin.h>

#include "geometry/turn_rows.h"

namespace tessel {
namespace {

// Lanes (1 - f, f) repeated: the weights of a pair at fraction f.
TESSEL_TARGET_AVX2 inline __m128i weights(std::int32_t f) { return _mm_set1_epi32(f << 16 | (TurnOne - f)); }

// (v + 4096) >> 13 per 32-bit lane.
TESSEL_TARGET_AVX2 inline __m256i rounded(__m256i v) {
    return _mm256_srai_epi32(_mm256_add_epi32(v, _mm256_set1_epi32(4096)), 13);
}
TESSEL_TARGET_AVX2 inline __m128i rounded(__m128i v) {
    return _mm_srai_epi32(_mm_add_epi32(v, _mm_set1_epi32(4096)), 13);
}

// The top pair is read from p (bytes p .. p + 7: the pair and two bytes after it, still in the
// source as the bottom row follows), the bottom pair from p + stride - 2 (two bytes before it,
// still in the source as the top row precedes), so that no read leaves the source.
TESSEL_TARGET_AVX2 inline std::uint32_t blendInside(const std::uint8_t *p, std::size_t stride, std::int32_t fx,
                                                    std::int32_t fy) {
    const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
    const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + stride - 2));
    const __m256i spread = _mm256_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1, //
                                            2, -1, 5, -1, 3, -1, 6, -1, 4, -1, 7, -1, -1, -1, -1, -1);
    const __m256i rows = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(top), bottom, 1), spread);
    const __m256i across = rounded(_mm256_madd_epi16(rows, _mm256_broadcastsi128_si256(weights(fx))));
    // Per 32-bit lane, the top row's channel in the low half and the bottom row's in the high.
    const __m128i pairs =
        _mm_or_si128(_mm256_castsi256_si128(across), _mm_slli_epi32(_mm256_extracti128_si256(across, 1), 16));
    const __m128i down = rounded(_mm_madd_epi16(pairs, weights(fy)));
    return std::uint32_t(_mm_cvtsi128_si32(
        _mm_shuffle_epi8(down, _mm_setr_epi8(0, 4, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1))));
}

} // namespace

TESSEL_TARGET_AVX2 void turnRowsAvx2(const TurnSource &s, const std::int32_t *fx, const std::int32_t *fy,
                                     std::int32_t count, std::uint8_t *out) {
    walkTurnRow(s, fx, fy, count, out, blendInside);
}

} // namespace tessel

// The AVX2 kernel of the turn by any angle: per pixel inside, the top pair of neighbours in the
// low 128-bit lane and the bottom pair in the high one, spread by one shuffle to 16-bit lanes
// b0 b1 g0 g1 r0 r1 and blended across by one multiply-add; the two rows' results meet as pairs
// for the multiply-add down. The portable kernel's sums, in the same order of rounding. Eight
// positions all inside get their offsets and weights from vector arithmetic first; any other
// eight, and the last few of a row, go through the shared walk.
#include <cstring>
#include <immintrin.h>

#include "geometry/turn_rows.h"

namespace tessel {
namespace {

constexpr std::int32_t Step = 8;

// (v + 4096) >> 13 per 32-bit lane.
TESSEL_TARGET_AVX2 inline __m256i rounded(__m256i v) {
    return _mm256_srai_epi32(_mm256_add_epi32(v, _mm256_set1_epi32(4096)), 13);
}
TESSEL_TARGET_AVX2 inline __m128i rounded(__m128i v) {
    return _mm_srai_epi32(_mm_add_epi32(v, _mm_set1_epi32(4096)), 13);
}

// The weights of a pair at fraction f as two 16-bit lanes: 1 - f low, f high.
inline std::int32_t pairWeights(std::int32_t f) { return f << 16 | (TurnOne - f); }

// The blended pixel's channels in the low three bytes, from the pairs' weights across (wx) and
// down (wy). The top pair is read from p (bytes p .. p + 7: the pair and two bytes after it,
// still in the source as the bottom row follows), the bottom pair from p + stride - 2 (two
// bytes before it, still in the source as the top row precedes), so that no read leaves it.
TESSEL_TARGET_AVX2 inline std::uint32_t blendWeighted(const std::uint8_t *p, std::size_t stride, std::int32_t wx,
                                                      std::int32_t wy) {
    const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
    const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + stride - 2));
    const __m256i spread = _mm256_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1, //
                                            2, -1, 5, -1, 3, -1, 6, -1, 4, -1, 7, -1, -1, -1, -1, -1);
    const __m256i rows = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(top), bottom, 1), spread);
    const __m256i across = rounded(_mm256_madd_epi16(rows, _mm256_set1_epi32(wx)));
    // Per 32-bit lane, the top row's channel in the low half and the bottom row's in the high.
    const __m128i pairs =
        _mm_or_si128(_mm256_castsi256_si128(across), _mm_slli_epi32(_mm256_extracti128_si256(across, 1), 16));
    const __m128i down = rounded(_mm_madd_epi16(pairs, _mm_set1_epi32(wy)));
    return std::uint32_t(_mm_cvtsi128_si32(
        _mm_shuffle_epi8(down, _mm_setr_epi8(0, 4, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1))));
}

TESSEL_TARGET_AVX2 inline std::uint32_t blendInside(const std::uint8_t *p, std::size_t stride, std::int32_t fx,
                                                    std::int32_t fy) {
    return blendWeighted(p, stride, pairWeights(fx), pairWeights(fy));
}

// Whether each 32-bit lane of v is below limit, both taken as unsigned.
TESSEL_TARGET_AVX2 inline __m256i below(__m256i v, __m256i limit) {
    const __m256i sign = _mm256_set1_epi32(INT32_MIN);
    return _mm256_cmpgt_epi32(_mm256_xor_si256(limit, sign), _mm256_xor_si256(v, sign));
}

// The lanes (1 - f, f) of the fractions of eight positions.
TESSEL_TARGET_AVX2 inline __m256i stepWeights(__m256i f) {
    const __m256i fraction = _mm256_and_si256(f, _mm256_set1_epi32(TurnOne - 1));
    return _mm256_or_si256(_mm256_slli_epi32(fraction, 16), _mm256_sub_epi32(_mm256_set1_epi32(TurnOne), fraction));
}

// Eight positions at fx, fy: false if any has a neighbour outside; otherwise each one's offset
// in the source (below 2^32, as the source is) and weights across and down.
TESSEL_TARGET_AVX2 inline bool stepInside(const TurnSource &s, const std::int32_t *fx, const std::int32_t *fy,
                                          std::uint32_t *offsets, std::int32_t *wx, std::int32_t *wy) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(fx));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(fy));
    const __m256i gx = _mm256_srai_epi32(x, 13), gy = _mm256_srai_epi32(y, 13);
    const __m256i inside =
        _mm256_and_si256(below(gx, _mm256_set1_epi32(s.width - 1)), below(gy, _mm256_set1_epi32(s.height - 1)));
    if (_mm256_movemask_epi8(inside) != -1) return false;
    const __m256i rowOffset = _mm256_mullo_epi32(gy, _mm256_set1_epi32(std::int32_t(s.stride)));
    const __m256i offset = _mm256_add_epi32(rowOffset, _mm256_add_epi32(gx, _mm256_add_epi32(gx, gx)));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(offsets), offset);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(wx), stepWeights(x));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(wy), stepWeights(y));
    return true;
}

} // namespace

TESSEL_TARGET_AVX2 void turnRowsAvx2(const TurnSource &s, const std::int32_t *fx, const std::int32_t *fy,
                                     std::int32_t count, std::uint8_t *out) {
    const std::uint8_t *const bits = s.bits;
    const std::size_t stride = s.stride;
    alignas(32) std::uint32_t offsets[Step];
    alignas(32) std::int32_t wx[Step], wy[Step];
    std::int32_t i = 0;
    for (; i + Step <= count; i += Step) {
        std::uint8_t *o = out + 3 * std::size_t(i);
        if (!stepInside(s, fx + i, fy + i, offsets, wx, wy)) {
            walkTurnRow(s, fx + i, fy + i, Step, o, blendInside);
            continue;
        }
        // Four bytes per pixel, the fourth overwritten by the next one; the last of the row
        // writes three.
        for (std::int32_t k = 0; k < Step; ++k, o += 3) {
            const std::uint32_t pixel = blendWeighted(bits + offsets[k], stride, wx[k], wy[k]);
            std::memcpy(o, &pixel, i + k + 1 < count ? 4 : 3);
        }
    }
    walkTurnRow(s, fx + i, fy + i, count - i, out + 3 * std::size_t(i), blendInside);
}

} // namespace tessel

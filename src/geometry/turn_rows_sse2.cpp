// The SSE2 kernel of the turn by any angle: per pixel inside, each source row's two neighbours
// as 16-bit lanes b0 b1 g0 g1 r0 r1, one multiply-add across per row, then the two rows' results
// as pairs and one multiply-add down; the portable kernel's sums, in the same order of rounding.
#include <cstring>
#include <emmintrin.h>

#include "geometry/turn_rows.h"

namespace tessel {
namespace {

// Two neighbouring pixels from p as lanes b0 b1 g0 g1 r0 r1 . . (reads bytes p .. p + 5 only).
inline __m128i pairAt(const std::uint8_t *p) {
    std::uint32_t first, second;
    std::memcpy(&first, p, 4);
    std::memcpy(&second, p + 2, 4);
    const __m128i a = _mm_cvtsi32_si128(std::int32_t(first)), b = _mm_cvtsi32_si128(std::int32_t(second >> 8));
    return _mm_unpacklo_epi8(_mm_unpacklo_epi8(a, b), _mm_setzero_si128());
}

// (v + 4096) >> 13 per 32-bit lane.
inline __m128i rounded(__m128i v) { return _mm_srai_epi32(_mm_add_epi32(v, _mm_set1_epi32(4096)), 13); }

// Lanes (1 - f, f) repeated: the weights of a pair at fraction f.
inline __m128i weights(std::int32_t f) { return _mm_set1_epi32(f << 16 | (TurnOne - f)); }

// The blended pixel's channels in the low three bytes.
inline std::uint32_t blendInside(const std::uint8_t *p, std::size_t stride, std::int32_t fx, std::int32_t fy) {
    const __m128i across = weights(fx);
    const __m128i top = rounded(_mm_madd_epi16(pairAt(p), across));
    const __m128i bottom = rounded(_mm_madd_epi16(pairAt(p + stride), across));
    const __m128i rows = _mm_packs_epi32(top, bottom);                       // t0 t1 t2 t3 b0 b1 b2 b3
    const __m128i pairs = _mm_unpacklo_epi16(rows, _mm_srli_si128(rows, 8)); // t0 b0 t1 b1 t2 b2 t3 b3
    const __m128i down = rounded(_mm_madd_epi16(pairs, weights(fy)));
    const __m128i words = _mm_packs_epi32(down, down);
    return std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

} // namespace

void turnRowsSse2(const TurnSource &s, const std::int32_t *fx, const std::int32_t *fy, std::int32_t count,
                  std::uint8_t *out) {
    walkTurnRow(s, fx, fy, count, out, blendInside);
}

} // namespace tessel

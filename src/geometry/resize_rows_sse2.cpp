// The SSE2 kernel of the horizontal resize pass: a multiply-add per input pair.
#include <cstring>
#include <emmintrin.h>
#include <xmmintrin.h>

#include "geometry/resize_rows.h"

namespace tessel {

namespace {

// Two neighbouring triples as 16-bit lanes b0 b1 g0 g1 r0 r1 . . (reads 8 bytes from p).
inline __m128i pairAt(const std::uint8_t *p) {
    std::uint64_t bytes;
    std::memcpy(&bytes, p, 8);
    __m128i a = _mm_unpacklo_epi8(_mm_cvtsi64_si128(std::int64_t(bytes)), _mm_setzero_si128());
    return _mm_unpacklo_epi16(a, _mm_srli_si128(a, 6));
}

// One output's sums, a pair of inputs per multiply-add; writes four sums, the fourth being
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

} // namespace

void resizePairsSse2(const std::uint8_t *in, const Taps *taps, const std::uint32_t *weights, std::uint32_t pairs,
                     std::uint32_t part, std::uint32_t *sums) {
    for (std::uint32_t j = 0; j < part; ++j, weights += 4 * pairs) {
        const std::uint8_t *p = in + 3 * std::size_t(taps[j].first);
        prefetchAhead(p);
        weighPixelPairs(p, weights, pairs, sums + 3 * j);
    }
}

} // namespace tessel

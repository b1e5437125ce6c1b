// The AVX2 repaint kernel.
#include <immintrin.h>

#include "filters/repaint_rows.h"
#include "simd/cpu.h"

namespace tessel {
namespace {

// Most pixels of a picture match no pair. Each channel keeps a 256-bit set of the values its
// pairs hold; 32 pixels (three 32-byte vectors) at a time are tested against the sets, and only
// pixels whose three values all are in them are looked up. A set is a 32-byte bitmap: bits 3 to
// 6 of a value pick the byte within a 16-byte half, bit 7 the half (blendv reads bit 7) and bits
// 0 to 2 the bit.
struct ChannelSets {
    __m256i low[3], high[3]; // blue, green, red: bitmap bytes 0 to 15 and 16 to 31, both lanes alike
    __m256i phase1, phase2;  // byte positions q with q % 3 == 1, == 2
};

TESSEL_TARGET_AVX2 void setUp(ChannelSets &s, const RepaintPair *pairs, std::int32_t count) {
    alignas(32) std::uint8_t bits[3][32] = {};
    for (std::int32_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) {
            unsigned v = (pairs[i].from.value >> (16 - 8 * c)) & 255; // blue is the third byte of a colour
            bits[c][v >> 3] |= std::uint8_t(1u << (v & 7));
        }
    for (int c = 0; c < 3; ++c) {
        s.low[c] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(bits[c])));
        s.high[c] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(bits[c] + 16)));
    }
    alignas(32) std::uint8_t phase[2][32];
    for (int q = 0; q < 32; ++q) phase[0][q] = q % 3 == 1 ? 0xFF : 0, phase[1][q] = q % 3 == 2 ? 0xFF : 0;
    s.phase1 = _mm256_load_si256(reinterpret_cast<const __m256i *>(phase[0]));
    s.phase2 = _mm256_load_si256(reinterpret_cast<const __m256i *>(phase[1]));
}

// The bits of the 32 bytes at p that are in their channel's set; byte q of the run at p holds
// channel (first + q) % 3.
TESSEL_TARGET_AVX2 std::uint32_t inSets(const std::uint8_t *p, const ChannelSets &s, int first) {
    const __m256i bitOf = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64,
                                           -128, 0, 0, 0, 0, 0, 0, 0, 0);
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    __m256i byte = _mm256_and_si256(_mm256_srli_epi16(v, 3), _mm256_set1_epi8(15));
    __m256i found[3];
    for (int c = 0; c < 3; ++c)
        found[c] = _mm256_blendv_epi8(_mm256_shuffle_epi8(s.low[c], byte), _mm256_shuffle_epi8(s.high[c], byte), v);
    int c0 = first, c1 = (first + 1) % 3, c2 = (first + 2) % 3;
    __m256i bits = _mm256_blendv_epi8(_mm256_blendv_epi8(found[c0], found[c1], s.phase1), found[c2], s.phase2);
    bits = _mm256_and_si256(bits, _mm256_shuffle_epi8(bitOf, _mm256_and_si256(v, _mm256_set1_epi8(7))));
    return ~std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bits, _mm256_setzero_si256())));
}

constexpr std::size_t BlockPixels = 32, PrefetchDistance = 1024;

} // namespace

TESSEL_TARGET_AVX2 void repaintRowsAvx2(const RepaintOp &op, std::uint8_t *p, std::size_t pixels) {
    ChannelSets s;
    setUp(s, op.pairs, op.count);
    // Bit 3 k of the 96-bit mask: pixel k of the block.
    const unsigned __int128 firstBytes = (unsigned __int128)0x24924924u << 64 | 0x9249249249249249u;
    for (; pixels >= BlockPixels; pixels -= BlockPixels, p += 3 * BlockPixels) {
        // Asking for the bytes ahead keeps the loads from waiting on memory (measured).
        for (int i = 0; i < 2; ++i)
            _mm_prefetch(reinterpret_cast<const char *>(p + PrefetchDistance + 64 * i), _MM_HINT_T0);
        unsigned __int128 in = inSets(p, s, 0) | (unsigned __int128)inSets(p + 32, s, 2) << 32 |
                               (unsigned __int128)inSets(p + 64, s, 1) << 64;
        for (unsigned __int128 all = in & in >> 1 & in >> 2 & firstBytes; all; all &= all - 1) {
            auto bit = unsigned(std::uint64_t(all) ? __builtin_ctzll(std::uint64_t(all))
                                                   : 64 + __builtin_ctzll(std::uint64_t(all >> 64)));
            repaintRowsPortable(op, p + bit, 1);
        }
    }
    repaintRowsPortable(op, p, pixels);
}

} // namespace tessel

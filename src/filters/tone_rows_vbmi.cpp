// AVX-512 VBMI kernel: one vpermi2b looks up 64 bytes in 128 table entries, so a channel's
// 256-entry table is two of them and a blend on the top bit. Three 64-byte vectors hold 64
// pixels; since 64 leaves remainder 1 modulo 3, each byte position sees the three channels
// once across the three vectors, and plain blends gather one vector per channel (and scatter
// them back) without any shuffle. The end of a run is one more block with masked loads and
// stores, which never touch a byte outside the run.
#include <immintrin.h>

#include "filters/tone_rows.h"

#define TESSEL_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace tessel {
namespace {

struct VbmiTables {
    __m512i channel[3][4]; // blue, green, red; each 4 x 64 entries
    __mmask64 phase1, phase2; // byte positions j with j % 3 == 1, == 2
};

TESSEL_VBMI __m512i lookUp(__m512i x, const __m512i *t) {
    __m512i low = _mm512_permutex2var_epi8(t[0], x, t[1]);
    __m512i high = _mm512_permutex2var_epi8(t[2], x, t[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
}

// The vector whose byte j is taken from a (j % 3 == 0), b (== 1) or c (== 2).
TESSEL_VBMI __m512i pick(const VbmiTables &t, __m512i a, __m512i b, __m512i c) {
    return _mm512_mask_blend_epi8(t.phase2, _mm512_mask_blend_epi8(t.phase1, a, b), c);
}

// Byte j of vector k holds channel (k + j) % 3 (0 blue, 1 green, 2 red).
TESSEL_VBMI void block(std::uint8_t *p, const VbmiTables &t, const __mmask64 present[3]) {
    __m512i v0 = _mm512_maskz_loadu_epi8(present[0], p);
    __m512i v1 = _mm512_maskz_loadu_epi8(present[1], p + 64);
    __m512i v2 = _mm512_maskz_loadu_epi8(present[2], p + 128);
    __m512i b = lookUp(pick(t, v0, v2, v1), t.channel[0]);
    __m512i g = lookUp(pick(t, v1, v0, v2), t.channel[1]);
    __m512i r = lookUp(pick(t, v2, v1, v0), t.channel[2]);
    _mm512_mask_storeu_epi8(p, present[0], pick(t, b, g, r));
    _mm512_mask_storeu_epi8(p + 64, present[1], pick(t, g, r, b));
    _mm512_mask_storeu_epi8(p + 128, present[2], pick(t, r, b, g));
}

__mmask64 firstBytes(std::size_t n) { return n >= 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1; }

} // namespace

TESSEL_VBMI void toneRowsVbmi(std::uint8_t *p, std::size_t pixels, const ToneTable &table) {
    VbmiTables t;
    const std::uint8_t *source[3] = {table.blue, table.green, table.red};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 4; ++i) t.channel[c][i] = _mm512_loadu_si512(source[c] + 64 * i);
    t.phase1 = 0x2492492492492492u; // bits 1, 4, 7, ...
    t.phase2 = 0x4924924924924924u; // bits 2, 5, 8, ...
    const __mmask64 all[3] = {~__mmask64(0), ~__mmask64(0), ~__mmask64(0)};
    std::size_t bytes = pixels * 3;
    for (; bytes >= 192; bytes -= 192, p += 192) block(p, t, all);
    if (bytes == 0) return;
    const __mmask64 rest[3] = {firstBytes(bytes), firstBytes(bytes > 64 ? bytes - 64 : 0),
                               firstBytes(bytes > 128 ? bytes - 128 : 0)};
    block(p, t, rest);
}

} // namespace tessel

// AVX-512 kernels. Three 64-byte vectors hold 64 pixels; since 64 leaves remainder 1 modulo 3,
// each byte position sees the three channels once across the three vectors, so plain blends
// gather one vector per channel (and scatter them back) without any shuffle. The end of a run
// is one more block with masked loads and stores, which never touch a byte outside the run.
//
// The two kernels differ in the lookup of 64 bytes in a 256-entry table:
// - VBMI: vpermi2b looks up 128 entries at once; two of them and a blend on the top bit.
// - BW: pshufb looks up 16 entries, so the table is split into 16 slices, each half (values
//   below 128, from 128 on) a chain of 8: index i of a chain is the value minus 16 i with
//   signed saturation, which keeps the low nibble while the value is in or above slice i and
//   turns negative (pshufb then gives 0) below it. Slice i is stored xor-ed with slice i - 1,
//   so the lookups of slices 0 ... k xor together to slice k.
#include <immintrin.h>

#include "filters/tone_rows.h"
#include "simd/cpu.h"

namespace tessel {
namespace {

constexpr std::size_t BlockBytes = 192;
constexpr __mmask64 Phase1 = 0x2492492492492492u; // byte positions j with j % 3 == 1
constexpr __mmask64 Phase2 = 0x4924924924924924u; // j % 3 == 2

struct BlockMasks {
    __mmask64 present[3]; // which bytes of each vector belong to the run
};
constexpr BlockMasks WholeBlock = {{~__mmask64(0), ~__mmask64(0), ~__mmask64(0)}};

// The lookups are long chains, so the processor runs out of room to start the loads of later
// blocks early by itself: each block asks for the bytes PrefetchDistance ahead.
constexpr std::size_t PrefetchDistance = 1024;

TESSEL_TARGET_AVX512BW void prefetchBlock(const std::uint8_t *p) {
    for (std::size_t i = 0; i < BlockBytes; i += 64)
        _mm_prefetch(reinterpret_cast<const char *>(p + PrefetchDistance + i), _MM_HINT_T0);
}

__mmask64 firstBytes(std::size_t n) { return n >= 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1; }

// The last, partial block of a run of `bytes` (below BlockBytes) bytes.
BlockMasks tailMasks(std::size_t bytes) {
    return {{firstBytes(bytes), firstBytes(bytes > 64 ? bytes - 64 : 0), firstBytes(bytes > 128 ? bytes - 128 : 0)}};
}

// Byte j of vector k of a block holds channel (k + j) % 3 (0 blue, 1 green, 2 red).
struct Block {
    __m512i v[3];
};
struct Channels {
    __m512i blue, green, red; // bytes of the same channel, in the blocks' byte positions
};

// The vector whose byte j is taken from a (j % 3 == 0), b (== 1) or c (== 2).
TESSEL_TARGET_AVX512BW __m512i pick(__m512i a, __m512i b, __m512i c) {
    return _mm512_mask_blend_epi8(Phase2, _mm512_mask_blend_epi8(Phase1, a, b), c);
}

TESSEL_TARGET_AVX512BW Channels load(const std::uint8_t *p, const BlockMasks &m) {
    Block k;
    for (int i = 0; i < 3; ++i) k.v[i] = _mm512_maskz_loadu_epi8(m.present[i], p + 64 * i);
    return {pick(k.v[0], k.v[2], k.v[1]), pick(k.v[1], k.v[0], k.v[2]), pick(k.v[2], k.v[1], k.v[0])};
}

TESSEL_TARGET_AVX512BW void store(std::uint8_t *p, const BlockMasks &m, const Channels &c) {
    _mm512_mask_storeu_epi8(p, m.present[0], pick(c.blue, c.green, c.red));
    _mm512_mask_storeu_epi8(p + 64, m.present[1], pick(c.green, c.red, c.blue));
    _mm512_mask_storeu_epi8(p + 128, m.present[2], pick(c.red, c.blue, c.green));
}

struct PermuteTables {
    __m512i channel[3][4]; // blue, green, red; each 4 x 64 entries
};

TESSEL_TARGET_AVX512VBMI __m512i lookUp(__m512i x, const __m512i *t) {
    __m512i low = _mm512_permutex2var_epi8(t[0], x, t[1]);
    __m512i high = _mm512_permutex2var_epi8(t[2], x, t[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
}

TESSEL_TARGET_AVX512VBMI void block(std::uint8_t *p, const PermuteTables &t, const BlockMasks &m) {
    Channels c = load(p, m);
    store(p, m, {lookUp(c.blue, t.channel[0]), lookUp(c.green, t.channel[1]), lookUp(c.red, t.channel[2])});
}

struct WordTables {
    __m512i channel[3][4]; // blue, green, red; each two pairs of 2 x 32 words
};

// Word j of pair q (j below 64) holds entry 64 q + j in its low byte and entry 64 q + j + 128 in
// its high byte, so a value's low six bits pick the word, bit 6 the pair and bit 7 the byte.
TESSEL_TARGET_AVX512BW void setUp(WordTables &t, const ToneTable &table) {
    const std::uint8_t *source[3] = {table.blue, table.green, table.red};
    alignas(64) std::uint16_t words[128];
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 128; ++i)
            words[i] = std::uint16_t(source[c][i % 64 + (i / 64) * 64] | source[c][i + 128] << 8);
        for (int k = 0; k < 4; ++k) t.channel[c][k] = _mm512_load_si512(words + 32 * k);
    }
}

// The words of pair 0 or 1 picked by bits 0 to 5 and 6 of each 16-bit lane's index.
TESSEL_TARGET_AVX512BW __m512i pairWords(__m512i index, __mmask32 pair1, const __m512i *t) {
    return _mm512_mask_blend_epi16(pair1, _mm512_permutex2var_epi16(t[0], index, t[1]),
                                   _mm512_permutex2var_epi16(t[2], index, t[3]));
}

// Even bytes index with the whole 16-bit lane (the permutes read only its low six bits), odd
// bytes with the lane shifted down; bit 7 of a byte then moves the word's byte into place.
TESSEL_TARGET_AVX512BW __m512i lookUpBytes(__m512i x, const __m512i *t) {
    __m512i odd = _mm512_srli_epi16(x, 8);
    __m512i even = pairWords(x, _mm512_movepi16_mask(_mm512_slli_epi16(x, 9)), t);
    __m512i high = pairWords(odd, _mm512_movepi16_mask(_mm512_slli_epi16(x, 1)), t);
    even = _mm512_mask_srli_epi16(even, _mm512_movepi16_mask(_mm512_slli_epi16(x, 8)), even, 8);
    high = _mm512_mask_slli_epi16(high, ~_mm512_movepi16_mask(x), high, 8);
    return _mm512_mask_blend_epi8(0xAAAAAAAAAAAAAAAAu, even, high);
}

TESSEL_TARGET_AVX512BW void wordBlock(std::uint8_t *p, const WordTables &t, const BlockMasks &m) {
    Channels c = load(p, m);
    store(p, m,
          {lookUpBytes(c.blue, t.channel[0]), lookUpBytes(c.green, t.channel[1]), lookUpBytes(c.red, t.channel[2])});
}

} // namespace

TESSEL_TARGET_AVX512VBMI void toneRowsVbmi(std::uint8_t *p, std::size_t pixels, const ToneTable &table) {
    PermuteTables t;
    const std::uint8_t *source[3] = {table.blue, table.green, table.red};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 4; ++i) t.channel[c][i] = _mm512_loadu_si512(source[c] + 64 * i);
    std::size_t bytes = pixels * 3;
    for (; bytes >= BlockBytes; bytes -= BlockBytes, p += BlockBytes) block(p, t, WholeBlock);
    if (bytes) block(p, t, tailMasks(bytes));
}

TESSEL_TARGET_AVX512BW void toneRowsAvx512(std::uint8_t *p, std::size_t pixels, const ToneTable &table) {
    WordTables t;
    setUp(t, table);
    std::size_t bytes = pixels * 3;
    for (; bytes >= BlockBytes; bytes -= BlockBytes, p += BlockBytes) {
        prefetchBlock(p);
        wordBlock(p, t, WholeBlock);
    }
    if (bytes) wordBlock(p, t, tailMasks(bytes));
}

} // namespace tessel

// AVX2 kernel. pshufb looks up only 16 entries, so a 256-entry table is split into 16 slices,
// each half (values below 128, from 128 on) a chain of 8: index i of a chain is the value minus
// 16 i with signed saturation, which keeps the low nibble while the value is in or above slice
// i and turns negative (pshufb then gives 0) below it. Slice i is stored xor-ed with slice
// i - 1, so the lookups of slices 0 ... k xor together to slice k. That is three operations per
// slice on the vector ports, which bound the kernel: the slices are loaded once for all vectors
// that use them and the chains are kept as written. Three 32-byte vectors hold 32 pixels; each
// byte position sees the three channels once across them (32 leaves remainder 2 modulo 3), so
// masks gather one vector per channel and scatter them back.
#include <immintrin.h>

#include <cstring>

#include "filters/tone_rows.h"
#include "simd/cpu.h"

namespace tessel {
namespace {

// VectorPixels per block go through the vectors; a few more pixels of each block are looked up
// byte by byte, which keeps the load ports busy while the vector ports are. Measured in cache:
// with one table 4 such pixels gain 5 % (8 gain nothing), with three tables 8 gain 8 %.
constexpr std::size_t VectorPixels = 32, OneTableScalarPixels = 4, ThreeTableScalarPixels = 8, PrefetchDistance = 1024;

struct Slices {
    __m256i low[8], high[8]; // both lanes alike
};

struct Avx2Tables {
    Slices channel[3]; // blue, green, red
    __m256i phase[3];  // byte positions q with q % 3 == 0, == 1, == 2
};

TESSEL_TARGET_AVX2 __m256i slice(const std::uint8_t *table, int i) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(table + 16 * i));
    if (i % 8) s = _mm_xor_si128(s, _mm_loadu_si128(reinterpret_cast<const __m128i *>(table + 16 * i - 16)));
    return _mm256_broadcastsi128_si256(s);
}

// The slices of the first `channels` tables.
TESSEL_TARGET_AVX2 void setUp(Avx2Tables &t, const ToneTable &table, int channels) {
    const std::uint8_t *source[3] = {table.blue, table.green, table.red};
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < 8; ++i) {
            t.channel[c].low[i] = slice(source[c], i);
            t.channel[c].high[i] = slice(source[c], i + 8);
        }
    alignas(32) std::uint8_t phase[3][32];
    for (int r = 0; r < 3; ++r) {
        for (int q = 0; q < 32; ++q) phase[r][q] = q % 3 == r ? 0xFF : 0;
        t.phase[r] = _mm256_load_si256(reinterpret_cast<const __m256i *>(phase[r]));
    }
}

// Keeps the compiler from reassociating a lookup's xor chain into one tree over all 16 slices,
// which would hold every partial lookup at once and spill them.
TESSEL_TARGET_AVX2 inline void keepChain(__m256i &v) { asm("" : "+x"(v)); }

// Looks up each of the N vectors in place; each slice is loaded once for all of them.
template <int N> TESSEL_TARGET_AVX2 void lookUp(__m256i (&x)[N], const Slices &s) {
    const __m256i step = _mm256_set1_epi8(16);
    __m256i a[N], b[N];
    for (int k = 0; k < N; ++k) {
        a[k] = x[k];
        b[k] = _mm256_xor_si256(x[k], _mm256_set1_epi8(char(0x80)));
        x[k] = _mm256_xor_si256(_mm256_shuffle_epi8(s.low[0], a[k]), _mm256_shuffle_epi8(s.high[0], b[k]));
    }
    for (int i = 1; i < 8; ++i) {
        const __m256i low = s.low[i], high = s.high[i];
        for (int k = 0; k < N; ++k) {
            a[k] = _mm256_subs_epi8(a[k], step);
            b[k] = _mm256_subs_epi8(b[k], step);
            x[k] = _mm256_xor_si256(x[k],
                                    _mm256_xor_si256(_mm256_shuffle_epi8(low, a[k]), _mm256_shuffle_epi8(high, b[k])));
            keepChain(x[k]);
        }
    }
}

// The vector whose byte q is taken from a (q % 3 == 0), b (== 1) or c (== 2). Masks rather than
// blendv, which costs two or three operations on the vector ports of many processors.
TESSEL_TARGET_AVX2 __m256i pick(const Avx2Tables &t, __m256i a, __m256i b, __m256i c) {
    return _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(a, t.phase[0]), _mm256_and_si256(b, t.phase[1])),
                           _mm256_and_si256(c, t.phase[2]));
}

// Each store may change a table as far as the compiler knows, so the bytes stay apart (merged
// into wider stores they would take shifts on the vector ports' neighbours).
template <std::size_t Pixels> void scalarPixels(std::uint8_t *p, const ToneTable &t) {
    for (std::size_t x = 0; x < Pixels; ++x, p += 3) p[0] = t.blue[p[0]], p[1] = t.green[p[1]], p[2] = t.red[p[2]];
}

// Byte q of vector k holds channel (2k + q) % 3 (0 blue, 1 green, 2 red).
TESSEL_TARGET_AVX2 void block(std::uint8_t *p, const Avx2Tables &t, const ToneTable &table) {
    scalarPixels<ThreeTableScalarPixels>(p + 3 * VectorPixels, table);
    auto *v = reinterpret_cast<__m256i *>(p);
    __m256i v0 = _mm256_loadu_si256(v), v1 = _mm256_loadu_si256(v + 1), v2 = _mm256_loadu_si256(v + 2);
    __m256i c[3][1] = {{pick(t, v0, v1, v2)}, {pick(t, v2, v0, v1)}, {pick(t, v1, v2, v0)}};
    for (int k = 0; k < 3; ++k) lookUp(c[k], t.channel[k]);
    __m256i b = c[0][0], g = c[1][0], r = c[2][0];
    _mm256_storeu_si256(v, pick(t, b, g, r));
    _mm256_storeu_si256(v + 1, pick(t, r, b, g));
    _mm256_storeu_si256(v + 2, pick(t, g, r, b));
}

// With one table for all three channels (contrast and gamma of equal strengths), the bytes are
// looked up where they are.
TESSEL_TARGET_AVX2 void blockOneTable(std::uint8_t *p, const Avx2Tables &t, const ToneTable &table) {
    scalarPixels<OneTableScalarPixels>(p + 3 * VectorPixels, table);
    auto *v = reinterpret_cast<__m256i *>(p);
    __m256i x[3];
    for (int k = 0; k < 3; ++k) x[k] = _mm256_loadu_si256(v + k);
    lookUp(x, t.channel[0]);
    for (int k = 0; k < 3; ++k) _mm256_storeu_si256(v + k, x[k]);
}

bool oneTable(const ToneTable &table) {
    return std::memcmp(table.blue, table.green, sizeof table.blue) == 0 &&
           std::memcmp(table.blue, table.red, sizeof table.blue) == 0;
}

// A loop of its own for each kind of block, so that each gets the registers to itself. Returns
// the pixels done.
template <void (*Block)(std::uint8_t *, const Avx2Tables &, const ToneTable &), std::size_t Pixels>
[[gnu::noinline]] TESSEL_TARGET_AVX2 std::size_t blocksOf(std::uint8_t *p, std::size_t pixels, const ToneTable &table,
                                                          int channels) {
    std::size_t blocks = pixels / Pixels;
    if (!blocks) return 0;
    Avx2Tables t;
    setUp(t, table, channels);
    for (std::size_t n = blocks; n; --n, p += 3 * Pixels) {
        // Asking for the bytes ahead keeps the loads from waiting on memory (measured).
        for (std::size_t i = 0; i < 3 * Pixels; i += 64)
            _mm_prefetch(reinterpret_cast<const char *>(p + PrefetchDistance + i), _MM_HINT_T0);
        Block(p, t, table);
    }
    return blocks * Pixels;
}

} // namespace

TESSEL_TARGET_AVX2 void toneRowsAvx2(std::uint8_t *p, std::size_t pixels, const ToneTable &table) {
    std::size_t done = oneTable(table)
                           ? blocksOf<blockOneTable, VectorPixels + OneTableScalarPixels>(p, pixels, table, 1)
                           : blocksOf<block, VectorPixels + ThreeTableScalarPixels>(p, pixels, table, 3);
    toneRowsPortable(p + 3 * done, pixels - done, table);
}

} // namespace tessel

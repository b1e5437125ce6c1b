#include <immintrin.h>

#include "core/error.h"
#include "filters/filters.h"
#include "filters/for_each_color.h"
#include "filters/gray_rows.h"
#include "simd/cpu.h"

namespace tessel {
namespace {

// The portable kernel: one loop the compiler can widen, built for three instruction sets and
// chosen on first use.
TESSEL_LOOP_BODY void grayLoop(std::uint8_t *__restrict p, std::size_t pixels, std::uint32_t a) {
    const std::uint32_t keep = 255 - a;
    for (std::size_t i = 0; i < pixels; ++i, p += 3) {
        std::uint32_t b = p[0], g = p[1], r = p[2];
        std::uint32_t grey = a * ((306u * r + 601u * g + 117u * b + 512u) >> 10) + 127;
        p[0] = std::uint8_t((keep * b + grey) / 255);
        p[1] = std::uint8_t((keep * g + grey) / 255);
        p[2] = std::uint8_t((keep * r + grey) / 255);
    }
}

// Eight pixels per step, four in each 128-bit lane, each pixel spread to a 32-bit lane for the
// weighted sum and to four 16-bit lanes for the blend. x / 255 is (x * 0x8081) >> 23 for every
// x below 65536 (the blend stays below 65153). The compiler's widening of the plain loop
// shuffles three-byte pixels far worse than this.
constexpr std::size_t GrayStepPixels = 8, PrefetchDistance = 1024;

// Stores the first 12 bytes of each lane as 24 consecutive bytes.
TESSEL_TARGET_AVX2 void store(std::uint8_t *p, __m256i lanes) {
    __m256i out = _mm256_permutevar8x32_epi32(lanes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm256_castsi256_si128(out));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(p + 16), _mm256_extracti128_si256(out, 1));
}

} // namespace

void grayRowsPortable(std::uint8_t *p, std::size_t pixels, std::uint32_t a) { WideLoop<grayLoop>::run(p, pixels, a); }

TESSEL_TARGET_AVX2 void grayRowsAvx2(std::uint8_t *p, std::size_t pixels, std::uint32_t a) {
    // Per 32-bit lane, one pixel's blue and red as 16-bit words, and its green.
    const __m256i blueRed = _mm256_setr_epi8(0, -1, 2, -1, 3, -1, 5, -1, 6, -1, 8, -1, 9, -1, 11, -1, 0, -1, 2, -1, 3,
                                             -1, 5, -1, 6, -1, 8, -1, 9, -1, 11, -1);
    const __m256i green = _mm256_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1, 1, -1, -1, -1,
                                           4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1);
    // The channels of the first (second) two pixels of a lane as 16-bit words, four per pixel.
    const __m256i wordsLow = _mm256_setr_epi8(0, -1, 1, -1, 2, -1, -1, -1, 3, -1, 4, -1, 5, -1, -1, -1, 0, -1, 1, -1, 2,
                                              -1, -1, -1, 3, -1, 4, -1, 5, -1, -1, -1);
    const __m256i wordsHigh = _mm256_setr_epi8(6, -1, 7, -1, 8, -1, -1, -1, 9, -1, 10, -1, 11, -1, -1, -1, 6, -1, 7, -1,
                                               8, -1, -1, -1, 9, -1, 10, -1, 11, -1, -1, -1);
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                          9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i copies = _mm256_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1, 0, 0, 0, 4, 4, 4, 8,
                                            8, 8, 12, 12, 12, -1, -1, -1, -1);
    const __m256i greyLow = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1, 0, 1, 0, 1, 4,
                                             5, 4, 5, 4, 5, 4, 5);
    const __m256i greyHigh = _mm256_add_epi8(greyLow, _mm256_set1_epi8(8));
    const __m256i evenWeights = _mm256_set1_epi32(117 | 306 << 16), oddWeights = _mm256_set1_epi32(601);
    const __m256i round = _mm256_set1_epi32(512);
    const __m256i strength = _mm256_set1_epi32(int(a)), bias = _mm256_set1_epi32(127);
    const __m256i keep = _mm256_set1_epi16(std::int16_t(255 - a)), by255 = _mm256_set1_epi16(std::int16_t(0x8081));
    const __m256i split = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    // Every load reads 32 bytes and every store writes 24, so no load overlaps an earlier store
    // (which would stall it); the last step must leave 8 bytes of the run after its 24.
    for (; pixels >= GrayStepPixels + 3; pixels -= GrayStepPixels, p += 3 * GrayStepPixels) {
        // Asking for the bytes ahead keeps the loads from waiting on memory (measured: partial
        // strengths took three times as long without).
        _mm_prefetch(reinterpret_cast<const char *>(p + PrefetchDistance), _MM_HINT_T0);
        __m256i in = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)), split);
        __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(in, blueRed), evenWeights),
                                       _mm256_madd_epi16(_mm256_shuffle_epi8(in, green), oddWeights));
        __m256i y = _mm256_srli_epi32(_mm256_add_epi32(sum, round), 10);
        if (a == 255) { // (255 y + 127) / 255 is y
            store(p, _mm256_shuffle_epi8(y, copies));
            continue;
        }
        __m256i grey = _mm256_add_epi32(_mm256_mullo_epi16(y, strength), bias); // a * y + 127 below 65536
        __m256i low = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_shuffle_epi8(in, wordsLow), keep),
                                       _mm256_shuffle_epi8(grey, greyLow));
        __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_shuffle_epi8(in, wordsHigh), keep),
                                        _mm256_shuffle_epi8(grey, greyHigh));
        low = _mm256_srli_epi16(_mm256_mulhi_epu16(low, by255), 7);
        high = _mm256_srli_epi16(_mm256_mulhi_epu16(high, by255), 7);
        store(p, _mm256_shuffle_epi8(_mm256_packus_epi16(low, high), pack));
    }
    grayRowsPortable(p, pixels, a);
}

GrayRowKernel grayRowKernel() {
    static const GrayRowKernel chosen = firstSupported(GrayRowKernels);
    return chosen;
}

namespace {

struct GrayOp {
    std::uint32_t a; // strength 0 ... 255
    GrayRowKernel kernel;
    bool operator()(std::uint8_t &r, std::uint8_t &g, std::uint8_t &b) const {
        std::uint32_t y = (306u * r + 601u * g + 117u * b + 512u) >> 10;
        std::uint32_t grey = a * y + 127;
        r = std::uint8_t(((255 - a) * r + grey) / 255);
        g = std::uint8_t(((255 - a) * g + grey) / 255);
        b = std::uint8_t(((255 - a) * b + grey) / 255);
        return true;
    }
    void row24(std::uint8_t *p, std::size_t pixels) const {
        if (a) kernel(p, pixels, a);
    }
};

} // namespace

bool grayDib(DibHandle *dib, std::int32_t strength) {
    if (!dib) return fail(ErrNoImage);
    std::uint32_t a = strength <= 0 ? 0 : strength >= 255 ? 255 : std::uint32_t(strength);
    forEachColor(dib, GrayOp{a, grayRowKernel()});
    return true;
}

} // namespace tessel

// Packing one row of one-byte indices into a 1-, 4- or 8-bit DIB row, eight indices at a time
// (taken as one 64-bit word, the first index in its low byte).
#include <bit>
#include <cstring>

#include "codecs/gif_rows.h"

namespace tessel {

namespace {

// Eight indices as one word, the first in the low byte.
std::uint64_t loadEight(const std::uint8_t *src) {
    std::uint64_t v;
    std::memcpy(&v, src, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

// The low four bytes of v, the lowest first.
void storeFour(std::uint8_t *dst, std::uint64_t v) {
    auto four = std::uint32_t(v);
    if constexpr (std::endian::native == std::endian::big) four = __builtin_bswap32(four);
    std::memcpy(dst, &four, 4);
}

// Eight indices (least significant byte first) to one byte, the first in the top bit: the
// multiplier moves bit 0 of byte i to bit 63 - i without carries.
void packRow1(std::uint8_t *dst, const std::uint8_t *src, std::int32_t width) {
    std::int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        std::uint64_t v = loadEight(src + x);
        dst[x >> 3] = std::uint8_t(((v & 0x0101010101010101u) * 0x8040201008040201u) >> 56);
    }
    for (; x < width; ++x) { // a partial last byte keeps its other bits
        unsigned shift = 7 - unsigned(x & 7);
        std::uint8_t &b = dst[x >> 3];
        b = std::uint8_t((b & ~(1u << shift)) | ((src[x] & 1u) << shift));
    }
}

// Eight indices to four bytes, two nibbles each, the first index high.
void packRow4(std::uint8_t *dst, const std::uint8_t *src, std::int32_t width) {
    std::int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        std::uint64_t v = loadEight(src + x) & 0x0F0F0F0F0F0F0F0Fu;
        v = ((v << 4) | (v >> 8)) & 0x00FF00FF00FF00FFu; // pairs in the low byte of each 16 bits
        v = (v | (v >> 8)) & 0x0000FFFF0000FFFFu;
        storeFour(dst + (x >> 1), v | (v >> 16));
    }
    for (; x < width; ++x) {
        unsigned shift = (x & 1) ? 0 : 4;
        std::uint8_t &b = dst[x >> 1];
        b = std::uint8_t((b & ~(0xFu << shift)) | ((src[x] & 0xFu) << shift));
    }
}

void packRow8(std::uint8_t *dst, const std::uint8_t *src, std::int32_t width) {
    std::memcpy(dst, src, std::size_t(width));
}

} // namespace

unsigned gifDibDepth(unsigned tableBits) {
    if (tableBits <= 1) return 1;
    if (tableBits <= 4) return 4;
    return 8;
}

void packIndexRow(std::uint8_t *row, unsigned depth, const std::uint8_t *indices, std::int32_t width) {
    if (width <= 0) return;
    switch (depth) {
    case 1: packRow1(row, indices, width); break;
    case 4: packRow4(row, indices, width); break;
    case 8: packRow8(row, indices, width); break;
    default: break;
    }
}

} // namespace tessel

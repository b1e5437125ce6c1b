// Packing one row of one-byte indices into a 1-, 4- or 8-bit DIB row.
#include <cstring>

#include "codecs/gif_rows.h"

namespace tessel {

namespace {

void packRow1(std::uint8_t *dst, const std::uint8_t *src, std::int32_t width) {
    for (std::int32_t x = 0; x < width; ++x) {
        unsigned shift = 7 - unsigned(x & 7);
        std::uint8_t &b = dst[x >> 3];
        b = std::uint8_t((b & ~(1u << shift)) | ((src[x] & 1u) << shift));
    }
}

void packRow4(std::uint8_t *dst, const std::uint8_t *src, std::int32_t width) {
    for (std::int32_t x = 0; x < width; ++x) {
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

void packIndexRow(std::int32_t dibRow, std::uint8_t *bits, unsigned depth, std::int32_t width, std::uint32_t stride,
                  std::int32_t indexRow, const std::uint8_t *indexBuffer) {
    if (width <= 0) return;
    std::uint8_t *dst = bits + std::size_t(dibRow) * stride;
    const std::uint8_t *src = indexBuffer + std::size_t(indexRow) * std::size_t(width);
    switch (depth) {
    case 1: packRow1(dst, src, width); break;
    case 4: packRow4(dst, src, width); break;
    case 8: packRow8(dst, src, width); break;
    default: break;
    }
}

} // namespace tessel

/*
 * Derives the packed block's sizes and offsets from its header: row stride, pixel bytes, colour
 * entries, and where masks and table sit.
 */
#include "core/dib.h"

namespace tessel {

std::uint32_t dibStride(std::int64_t width, unsigned bitCount) {
    if (width <= 0 || bitCount == 0 || bitCount > UINT16_MAX) return 0;
    std::uint64_t bits = std::uint64_t(width) * bitCount;
    // Rounds bits up to whole 32-bit words: width 3 at 24 bits is 72 bits, (72+31)/32 = 3 words,
    // so 12 bytes.
    std::uint64_t stride = (bits + 31) / 32 * 4;
    return stride > MaxDibBytes ? 0 : std::uint32_t(stride);
}

bool dibImageBytes(std::int64_t width, std::int64_t height, unsigned bitCount, std::uint32_t *bytes) {
    std::uint32_t stride = dibStride(width, bitCount);
    if (stride == 0 || height < 0) return false;
    // Multiplied in 64 bits, so a large height cannot wrap before the MaxDibBytes check.
    std::uint64_t total = std::uint64_t(stride) * std::uint64_t(height);
    if (total > MaxDibBytes) return false;
    *bytes = std::uint32_t(total);
    return true;
}

std::uint32_t paletteEntries(const BitmapInfoHeader &h) {
    // Only a zero count at 8 bits or fewer implies a full table; at 16, 24 or 32 bits a zero
    // biClrUsed means no table.
    if (h.biClrUsed == 0 && h.biBitCount <= 8) return 1u << h.biBitCount;
    return h.biClrUsed;
}

bool isDibBitCount(unsigned bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool hasMasks(const BitmapInfoHeader &h) {
    return (h.biBitCount == 16 || h.biBitCount == 32) && h.biCompression == BiBitfields;
}

bool isRle(const BitmapInfoHeader &h) {
    return (h.biBitCount == 8 && h.biCompression == BiRle8) || (h.biBitCount == 4 && h.biCompression == BiRle4);
}

std::uint64_t headerPartBytes(const BitmapInfoHeader &h) {
    return 40u + (hasMasks(h) ? 12u : 0u) + 4ull * paletteEntries(h);
}

RgbQuad *dibPalette(DibHandle *dib) {
    // The table follows the 40-byte header, after the 12 mask bytes when hasMasks holds.
    return reinterpret_cast<RgbQuad *>(dib->block + 40 + (hasMasks(dibHeader(dib)) ? 12 : 0));
}

const RgbQuad *dibPalette(const DibHandle *dib) {
    return reinterpret_cast<const RgbQuad *>(dib->block + 40 + (hasMasks(dibHeader(dib)) ? 12 : 0));
}

const std::uint32_t *dibMasks(const DibHandle *dib) {
    return hasMasks(dibHeader(dib)) ? reinterpret_cast<const std::uint32_t *>(dib->block + 40) : nullptr;
}

} // namespace tessel

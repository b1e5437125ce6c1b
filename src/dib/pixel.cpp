// Single pixels and bit-field channels.
//
// Bit-field masks come from scripts and files: a zero mask, or one whose channel would be
// shifted by 32 or more, reads as 0 instead of dividing by zero or shifting out of range.
// A colour-table index beyond the table reads as black.
#include "dib/pixel.h"

#include <algorithm>
#include <cstring>

#include "dib/rle.h"
#include "core/error.h"

namespace tessel {

unsigned maskWidth(std::uint32_t mask) {
    unsigned n = 1;
    while (n < 32 && (mask >> n) & 1u) ++n;
    return n;
}

ChannelMasks channelMasks(const DibHandle *dib) {
    if (const std::uint32_t *m = dibMasks(dib)) {
        std::uint32_t red, green, blue;
        std::memcpy(&red, m, 4);
        std::memcpy(&green, m + 1, 4);
        std::memcpy(&blue, m + 2, 4);
        return ChannelMasks{red, green, blue, maskWidth(blue | green), maskWidth(blue)};
    }
    if (dibHeader(dib).biBitCount == 16) return ChannelMasks{0x7C00, 0x03E0, 0x001F, 10, 5};
    return ChannelMasks{0xFF0000, 0xFF00, 0xFF, 16, 8};
}

std::uint8_t widenChannel(std::uint32_t value, std::uint32_t mask, unsigned shift) {
    if (shift >= 32) return 0;
    const std::uint32_t max = mask >> shift;
    if (max == 0) return 0;
    const double v = double((value & mask) >> shift);
    return std::uint8_t(std::uint32_t(255.0 / max * v + 0.5));
}

std::uint32_t colourTableEntries(const DibHandle *dib) {
    const std::uint32_t before = 40 + (hasMasks(dibHeader(dib)) ? 12 : 0);
    const std::uint32_t room = dib->headerBytes > before ? (dib->headerBytes - before) / 4 : 0;
    return std::min(paletteEntries(dibHeader(dib)), room);
}

namespace {

std::int32_t wrap(std::int32_t v, std::int32_t size) {
    std::int64_t r = std::int64_t(v) % size;
    return std::int32_t(r < 0 ? r + size : r);
}

std::int32_t tableColour(const DibHandle *dib, unsigned index) {
    if (index >= colourTableEntries(dib)) return 0;
    const RgbQuad &q = dibPalette(dib)[index];
    return std::int32_t(q.red | q.green << 8 | q.blue << 16);
}

std::int32_t maskedColour(const DibHandle *dib, std::uint32_t value) {
    const ChannelMasks m = channelMasks(dib);
    return std::int32_t(widenChannel(value, m.red, m.redShift) | widenChannel(value, m.green, m.greenShift) << 8 |
                        widenChannel(value, m.blue, 0) << 16);
}

std::int32_t pixelAt(const DibHandle *dib, const std::uint8_t *row, std::int32_t x) {
    switch (dibHeader(dib).biBitCount) {
    case 1: return tableColour(dib, (row[x / 8] >> (7 - x % 8)) & 1u);
    case 4: return tableColour(dib, x % 2 ? row[x / 2] & 0x0Fu : row[x / 2] >> 4u);
    case 8: return tableColour(dib, row[x]);
    case 16: return maskedColour(dib, std::uint32_t(row[2 * x] | row[2 * x + 1] << 8));
    case 24: return std::int32_t(row[3 * x + 2] | row[3 * x + 1] << 8 | row[3 * x] << 16);
    case 32: {
        std::uint32_t v;
        std::memcpy(&v, row + 4 * std::size_t(x), 4);
        return maskedColour(dib, v);
    }
    default: return -1;
    }
}

} // namespace

std::int32_t readPixel(const DibHandle *dib, std::int32_t x, std::int32_t y) {
    PlainDib plain;
    if (!plainPixels(dib, &plain)) return -1;
    const BitmapInfoHeader &h = dibHeader(plain.dib);
    x = wrap(x, h.biWidth);
    y = wrap(y, h.biHeight);
    return pixelAt(plain.dib, dibRow(plain.dib, h.biHeight - 1 - y), x);
}

} // namespace tessel

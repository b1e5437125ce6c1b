#include <cstring>

#include "convert/to8bit.h"
#include "core/error.h"
#include "dib/pixel.h"

namespace tessel {
namespace {

// Indices of 1- and 4-bit pixels, one per byte (most significant bits first).
void widenIndices(const DibHandle *source, DibHandle *target, unsigned bits) {
    const BitmapInfoHeader &h = dibHeader(source);
    for (std::int32_t y = 0; y < h.biHeight; ++y) {
        const std::uint8_t *in = dibRow(source, y);
        std::uint8_t *out = dibRow(target, y);
        for (std::int32_t x = 0; x < h.biWidth; ++x) out[x] = std::uint8_t(indexAt(bits, in, x));
    }
}

// The colour table in order of first appearance. A colour never enters it twice, so the first
// equal entry is the only one: a small hash of the entries finds it without a linear search.
struct FirstSeenPalette {
    static constexpr std::uint32_t Slots = 1024; // more than four times the largest table
    std::uint32_t keys[Slots];                   // colour + 1; 0 = empty
    std::uint8_t index[Slots];
    RgbQuad *table;
    std::uint32_t capacity, size = 0;

    FirstSeenPalette(RgbQuad *t, std::uint32_t cap) : table(t), capacity(cap) { std::memset(keys, 0, sizeof keys); }

    // The index of the colour, adding it when new; false when the table is full.
    bool find(std::uint32_t colour, std::uint8_t *out) {
        std::uint32_t slot = (colour * 2654435761u) >> 22;
        for (;; slot = (slot + 1) & (Slots - 1)) {
            if (keys[slot] == colour + 1) {
                *out = index[slot];
                return true;
            }
            if (keys[slot] == 0) break;
        }
        if (size == capacity) return false;
        keys[slot] = colour + 1;
        index[slot] = std::uint8_t(size);
        table[size] = RgbQuad{std::uint8_t(colour), std::uint8_t(colour >> 8), std::uint8_t(colour >> 16), 0};
        *out = std::uint8_t(size++);
        return true;
    }
};

bool buildFromColours(const DibHandle *source, DibHandle *target) {
    const std::uint32_t capacity = std::min<std::uint32_t>((target->headerBytes - 40) / 4, 256);
    FirstSeenPalette palette(dibPalette(target), capacity);
    const BitmapInfoHeader &h = dibHeader(source);
    for (std::int32_t y = 0; y < h.biHeight; ++y) {
        const std::uint8_t *in = dibRow(source, y);
        std::uint8_t *out = dibRow(target, y);
        for (std::int32_t x = 0; x < h.biWidth; ++x, in += 3) {
            const std::uint32_t colour = std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16;
            if (!palette.find(colour, &out[x])) return fail(ErrOutOfMemory);
        }
    }
    return true;
}

} // namespace

bool mapExactPalette(DibHandle *destination, const DibHandle *source) {
    const BitmapInfoHeader &s = dibHeader(source), &d = dibHeader(destination);
    if (d.biBitCount != 8 || d.biCompression != BiRgb || s.biWidth != d.biWidth || s.biHeight != d.biHeight)
        return false;
    switch (s.biBitCount) {
    case 1:
    case 4: widenIndices(source, destination, s.biBitCount); return true;
    case 24: return buildFromColours(source, destination);
    default: return false;
    }
}

} // namespace tessel

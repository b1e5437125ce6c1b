/* Pixel memory of bitmaps and windows: allocation, raw pixel access and the
 * conversion between a surface's pixel values and colours.
 *
 * Colours inside the layer are 0x00RRGGBB ("rgb"); COLORREF (0x00BBGGRR) is
 * converted at the API boundary.  A raw value is what a pixel stores: a
 * colour-table index for 1, 4 and 8 bits, the packed word otherwise. */
#ifndef TESSEL_PLATFORM_GDI_SURFACE_H
#define TESSEL_PLATFORM_GDI_SURFACE_H

#include "gdi_object.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace tessel::platform {

/* Largest pixel block a surface may have. */
constexpr uint64_t MaxSurfaceBytes = uint64_t(1) << 31;

/* Allocates zeroed pixels for width x height at bitCount and sets the layout
 * fields; colour table and masks are left to the caller.  False when a size is
 * invalid or too large, or memory runs out. */
bool surfaceAllocate(Surface &s, int32_t width, int32_t height, int bitCount, bool topDown);
void surfaceFree(Surface &s);

/* Default masks of BI_RGB 16 (5-5-5) and 32 (8-8-8) bit pixels. */
PLATFORM_INTERNAL void surfaceSetDefaultMasks(Surface &s, int bitCount);

/* True when raw values mean the same colours on both surfaces. */
bool sameFormat(const Surface &a, const Surface &b);

inline uint32_t readRaw(const uint8_t *row, int32_t x, int bitCount) {
    switch (bitCount) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu;
    case 8: return row[x];
    case 16: return uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
    case 24: return uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x + 2]) << 16;
    default: {
        uint32_t v;
        std::memcpy(&v, row + 4 * size_t(x), 4);
        return v;
    }
    }
}

inline void writeRaw(uint8_t *row, int32_t x, int bitCount, uint32_t value) {
    switch (bitCount) {
    case 1: {
        uint8_t bit = uint8_t(0x80u >> (x & 7));
        row[x >> 3] = uint8_t((row[x >> 3] & ~bit) | ((value & 1) ? bit : 0));
        break;
    }
    case 4: {
        int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = uint8_t((row[x >> 1] & ~(0xF << shift)) | ((value & 0xF) << shift));
        break;
    }
    case 8: row[x] = uint8_t(value); break;
    case 16:
        row[2 * x] = uint8_t(value);
        row[2 * x + 1] = uint8_t(value >> 8);
        break;
    case 24:
        row[3 * x] = uint8_t(value);
        row[3 * x + 1] = uint8_t(value >> 8);
        row[3 * x + 2] = uint8_t(value >> 16);
        break;
    default: std::memcpy(row + 4 * size_t(x), &value, 4); break;
    }
}

/* All bits a raw value of the bit count may have. */
inline uint32_t rawMask(int bitCount) { return bitCount >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << bitCount) - 1; }

inline uint32_t rgbFromColorref(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

inline COLORREF colorrefFromRgb(uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

/* Converts between one surface's raw values and rgb colours.  Palette
 * surfaces map a colour to the nearest table entry (first one on a tie). */
struct PixelCodec {
    const Surface *surface = nullptr;
    bool packedRgb = false; // 24 bits, or 32 with the 8-8-8 masks: raw is rgb
    int shift[3] = {0, 0, 0};
    uint32_t max[3] = {0, 0, 0};
    std::unordered_map<uint32_t, uint32_t> nearest; // rgb -> index cache

    uint32_t toRgb(uint32_t raw) const { return packedRgb ? raw & 0xFFFFFF : toRgbSlow(raw); }
    uint32_t fromRgb(uint32_t rgb) { return packedRgb ? rgb & 0xFFFFFF : fromRgbSlow(rgb); }
    PLATFORM_INTERNAL uint32_t toRgbSlow(uint32_t raw) const;
    PLATFORM_INTERNAL uint32_t fromRgbSlow(uint32_t rgb);
};

PLATFORM_INTERNAL void codecInit(PixelCodec &codec, const Surface &s);

} // namespace tessel::platform

#endif

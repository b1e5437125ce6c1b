// What the two 16-bit converters share: the "already in this layout" test, the header of the
// result and the channel quantiser.
#pragma once

#include <cstdint>

#include "convert/to16bit.h"
#include "core/dib.h"

namespace tessel {

// A 16-bit image that needs no conversion: BI_RGB when no masks are asked for, or BI_BITFIELDS
// with exactly the masks asked for.
bool inLayout16(const DibHandle *dib, const BitMasks *masks);

// The source's first 40 header bytes made into a 16-bit header (biClrUsed 0), followed by
// the masks when there are any.
struct Header16 {
    BitmapInfoHeader info;
    BitMasks masks;
};
Header16 header16(const DibHandle *source, const BitMasks *masks);

// Quantises channel values 0..255 into the fields of a 16-bit pixel, and gives the value each
// field widens back to. Shifts: blue 0, green maskWidth(blue), red maskWidth(blue OR green).
// Each channel's error is measured on its own field (masks that overlap are not a layout
// this library writes). A field whose level count is 0 is written and read as 0.
struct FieldQuantiser {
    std::uint16_t field[3][256]; // blue, green, red
    std::uint8_t level[3][256];  // the 8-bit value of each field, widened back
    std::uint16_t pixel(int b, int g, int r) const { return std::uint16_t(field[0][b] | field[1][g] | field[2][r]); }
};
void makeFieldQuantiser(const BitMasks &masks, FieldQuantiser *out);

inline void storePixel16(std::uint8_t *row, std::int32_t x, std::uint16_t v) {
    row[2 * x] = std::uint8_t(v);
    row[2 * x + 1] = std::uint8_t(v >> 8);
}

} // namespace tessel

// The median cut over a 15-bit colour histogram: its records and steps, shared by the palette
// building, the pixel mapping and their tests.
#pragma once

#include <cstdint>

#include "convert/to8bit.h"
#include "core/dib.h"

namespace tessel {

constexpr std::uint32_t Colors15 = 32768;
constexpr int PaletteSize = 256;

// One 15-bit colour value and how many pixels have it. Sorting moves a cell with its colour.
struct ColorCell {
    std::uint8_t blue, green, red;
    std::uint32_t count;
};

// A run of consecutive cells of the sorted cell array; box k becomes palette entry k.
struct ColorBox {
    std::uint32_t start, pixels, cells;
};

// paletteCode: per 15-bit key, 0xFFFF when nothing is known yet, k (0..255) when the key is
// that of palette entry k, NearestCode | k when entry k was found as the nearest colour,
// CodeInGroup | k while that finding still depends on the order of the rows being diffused.
constexpr std::uint16_t CodeUnknown = 0xFFFF;
constexpr std::uint16_t NearestCode = 0xF00;
constexpr std::uint16_t CodeKnownBelow = 0x1000;
constexpr std::uint16_t CodeInGroup = 0x2000;

// W(c): a 5-bit level widened to 8 bits, the nearest integer to 255c/31.
std::uint8_t widen5(unsigned level);
// Q(c): an 8-bit channel narrowed to 5 bits, the nearest integer to 31c/255.
std::uint8_t narrow5(unsigned channel);
// Q and W as tables: the mapping looks them up for every pixel.
struct LevelTables {
    std::uint8_t narrow[256], widen[32];
};
extern const LevelTables fiveBitLevels;

// The 15-bit key of a colour: Q(red) << 10 | Q(green) << 5 | Q(blue).
inline std::uint16_t colorKey(unsigned blue, unsigned green, unsigned red) {
    const std::uint8_t *q = fiveBitLevels.narrow;
    return std::uint16_t(q[red & 0xFF] << 10 | q[green & 0xFF] << 5 | q[blue & 0xFF]);
}

// Fills the 32768 cells with their colours and zero counts.
void initCells(ColorCell *cells);
// Sorts the cells by count, largest first (ties: by colour value, smallest first), so the
// colourCount colours present come first.
void sortCellsByCount(ColorCell *cells);
// Splits the first box of colourCount cells and pixels pixels until there are 256 boxes or no
// box has two cells, the extents weighed when asked. Returns the box count.
int cutBoxes(ColorCell *cells, std::uint32_t colourCount, std::uint32_t pixels, bool weighExtents, ColorBox *boxes);
// The palette colour of a box.
RgbQuad boxColor(const ColorCell *cells, const ColorBox &box, BoxColour colour);

// The whole palette of a 15-bit image (16-bit DIB) in cells (Colors15 of them, scratch): up to
// 256 entries written to palette, and code (Colors15 entries) reset to CodeUnknown but for
// each entry's own key, which holds the entry's index.
void buildMedianCutPalette(const DibHandle *source15, PaletteChoice choice, ColorCell *cells, RgbQuad *palette,
                           std::uint16_t *code);

} // namespace tessel

// The rows of GIF image data: the order in which a stream stores them (top to bottom, or the
// four interlace passes: rows 0, 8, 16, ...; 4, 12, ...; 2, 6, 10, ...; 1, 3, 5, ...), and
// their packing into the rows of a 1-, 4- or 8-bit DIB.
#pragma once

#include <cstdint>

namespace tessel {

// Calls visit(imageRow) for every image row (0 = top) in stream order.
template <typename Visit> void forEachStreamRow(std::int32_t height, bool interlaced, Visit visit) {
    if (!interlaced) {
        for (std::int32_t r = 0; r < height; ++r) visit(r);
        return;
    }
    static constexpr std::int32_t first[4] = {0, 4, 2, 1};
    static constexpr std::int32_t step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (std::int32_t r = first[pass]; r < height; r += step[pass]) visit(r);
}

// The DIB depth the reader packs into for a colour-table bit count (or a DIB depth):
// 0-1 -> 1, 2-4 -> 4, 5 and more -> 8.
unsigned gifDibDepth(unsigned tableBits);

// Writes the width indices of row indexRow of indexBuffer (width bytes per row) into row dibRow
// of a pixel block of the given stride and depth (1, 4 or 8): each index keeps its low depth bits
// and pixels are placed most significant first. Other bits of the bytes written keep their values.
void packIndexRow(std::int32_t dibRow, std::uint8_t *bits, unsigned depth, std::int32_t width, std::uint32_t stride,
                  std::int32_t indexRow, const std::uint8_t *indexBuffer);

} // namespace tessel

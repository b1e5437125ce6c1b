// The rows of GIF image data: the order in which a stream stores them (top to bottom, or the
// four interlace passes: rows 0, 8, 16, ...; 4, 12, ...; 2, 6, 10, ...; 1, 3, 5, ...), and
// their packing into the rows of a 1-, 4- or 8-bit DIB.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tessel {

// The interlace passes: the first image row of each and the step between its rows.
inline constexpr std::int32_t InterlaceFirst[4] = {0, 4, 2, 1}, InterlaceStep[4] = {8, 8, 4, 2};

// Calls visit(imageRow) for every image row (0 = top) in stream order.
template <typename Visit> void forEachStreamRow(std::int32_t height, bool interlaced, Visit visit) {
    if (!interlaced) {
        for (std::int32_t r = 0; r < height; ++r) visit(r);
        return;
    }
    for (int pass = 0; pass < 4; ++pass)
        for (std::int32_t r = InterlaceFirst[pass]; r < height; r += InterlaceStep[pass]) visit(r);
}

// The image row (0 = top) that stream row streamRow (0 = first) of an image height rows high is.
inline std::int32_t imageRowOf(std::int32_t streamRow, std::int32_t height, bool interlaced) {
    if (!interlaced) return streamRow;
    for (int pass = 0; pass < 3; ++pass) {
        std::int32_t rows = (height - InterlaceFirst[pass] + InterlaceStep[pass] - 1) / InterlaceStep[pass];
        if (streamRow < rows) return InterlaceFirst[pass] + InterlaceStep[pass] * streamRow;
        streamRow -= std::max(rows, 0);
    }
    return InterlaceFirst[3] + InterlaceStep[3] * streamRow;
}

// The DIB depth the reader packs into for a colour-table bit count (or a DIB depth):
// 0-1 -> 1, 2-4 -> 4, 5 and more -> 8.
unsigned gifDibDepth(unsigned tableBits);

// Writes width indices into a DIB row of the given depth (1, 4 or 8): each index keeps its low
// depth bits and pixels are placed most significant first. Other bits of the bytes written keep
// their values.
void packIndexRow(std::uint8_t *row, unsigned depth, const std::uint8_t *indices, std::int32_t width);

} // namespace tessel

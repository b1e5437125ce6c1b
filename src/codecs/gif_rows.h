// The order in which GIF image data stores rows: top to bottom, or the four interlace passes
// (rows 0, 8, 16, ...; 4, 12, ...; 2, 6, 10, ...; 1, 3, 5, ...).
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

} // namespace tessel

// Colour filters that are not tone tables: grey, repaint, channel replacement.
#pragma once

#include <cstdint>

#include "core/colour.h"
#include "core/dib.h"

namespace tessel {

// Moves every colour toward its grey value by strength 0 ... 255. False only for no image.
bool grayDib(DibHandle *dib, std::int32_t strength);

// A repaint pair: pixels of colour `from` take colour `to`.
struct RepaintPair {
    ColourRef from, to;
};
// Replaces exact colours. Palette, 16- and 32-bit images take the first matching pair,
// 24-bit pixels the last; colours are always compared as they were before the call.
bool repaintDib(DibHandle *dib, const RepaintPair *pairs, std::int32_t count);

// New red, green, blue each take the old channel given by its selector (0 red, 1 green, 2 blue).
bool replaceChannels(DibHandle *dib, unsigned redFrom, unsigned greenFrom, unsigned blueFrom);

} // namespace tessel

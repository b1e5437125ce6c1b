// A colour a file names for its image (the transparent colour, the background): not at all, as a
// colour, or as an entry of the image's colour table.
#pragma once

#include <cstdint>

#include "core/colour.h"

namespace tessel {

struct ColourOrIndex {
    enum Kind : std::uint8_t { None, Colour, Index };
    Kind kind = None;
    BgrPixel colour{};       // when kind is Colour
    std::uint32_t index = 0; // when kind is Index
    bool operator==(const ColourOrIndex &) const = default;
};

constexpr ColourOrIndex byColour(BgrPixel colour) { return {ColourOrIndex::Colour, colour, 0}; }
constexpr ColourOrIndex byIndex(std::uint32_t index) { return {ColourOrIndex::Index, {}, index}; }

} // namespace tessel

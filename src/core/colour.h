// The three ways a colour travels, as distinct types so one cannot pass for another:
//   BgrPixel           one pixel as 24-bit rows and colour tables store it (blue, green, red);
//   ScriptColour  a colour as scripts write it, 0x00RRGGBB;
//   ColourRef     a colour reference as drawing calls and packed filter tables take it, 0x00BBGGRR.
// Every conversion between them is here; the top byte of a packed colour is ignored.
#pragma once

#include <cstdint>

#include "core/dib.h"

namespace tessel {

struct BgrPixel {
    std::uint8_t blue, green, red;
    bool operator==(const BgrPixel &) const = default;
};

struct ScriptColour {
    std::uint32_t value;
    bool operator==(const ScriptColour &) const = default;
};

struct ColourRef {
    std::uint32_t value;
    bool operator==(const ColourRef &) const = default;
};

constexpr BgrPixel toBgr(ScriptColour c) {
    return {std::uint8_t(c.value), std::uint8_t(c.value >> 8), std::uint8_t(c.value >> 16)};
}
constexpr BgrPixel toBgr(ColourRef c) {
    return {std::uint8_t(c.value >> 16), std::uint8_t(c.value >> 8), std::uint8_t(c.value)};
}
constexpr BgrPixel toBgr(const RgbQuad &q) { return {q.blue, q.green, q.red}; }

constexpr ScriptColour toScriptColour(BgrPixel p) {
    return {std::uint32_t(p.red) << 16 | std::uint32_t(p.green) << 8 | p.blue};
}
constexpr ColourRef toColourRef(BgrPixel p) {
    return {std::uint32_t(p.blue) << 16 | std::uint32_t(p.green) << 8 | p.red};
}
constexpr RgbQuad toRgbQuad(BgrPixel p) { return {p.blue, p.green, p.red, 0}; }

constexpr ColourRef toColourRef(ScriptColour c) { return toColourRef(toBgr(c)); }
constexpr ScriptColour toScriptColour(ColourRef c) { return toScriptColour(toBgr(c)); }

} // namespace tessel

#include "filters/for_each_color.h"

namespace tessel {
namespace {

// The double nearest 1/255: narrowing multiplies by it instead of dividing per pixel.
constexpr double OneOver255 = 1.0 / 255.0;

void setUpChannel(FilterChannel &c, std::uint32_t mask, unsigned shift) {
    c.mask = mask;
    c.shift = shift;
    // A shift of 32 or more (a mask reaching bit 31) leaves no channel: it reads and writes as 0.
    c.maximum = shift < 32 ? mask >> shift : 0;
    c.widenFactor = c.maximum ? 255.0 / c.maximum : 0.0;
    if (c.maximum <= 255)
        for (std::uint32_t x = 0; x < 256; ++x)
            c.widened[x] = x <= c.maximum && c.maximum ? std::uint8_t(std::uint32_t(x * c.widenFactor + 0.5)) : 0;
    for (std::uint32_t t = 0; t < 256; ++t) {
        auto y = std::uint32_t(double(t) * c.maximum * OneOver255 + 0.5);
        c.narrowed[t] = shift < 32 ? (y << shift) & mask : 0;
    }
}

} // namespace

void setUpFilterChannels(const DibHandle *dib, FilterChannels *channels) {
    ChannelMasks m = channelMasks(dib);
    setUpChannel(channels->red, m.red, m.redShift);
    setUpChannel(channels->green, m.green, m.greenShift);
    setUpChannel(channels->blue, m.blue, 0);
}

void combineChannel(const FilterChannel &c, const std::uint8_t table[256], CombinedChannel *out) {
    out->mask = c.maximum ? c.mask : 0;
    out->shift = c.maximum ? c.shift : 0;
    for (std::uint32_t x = 0; x < 256; ++x) out->value[x] = c.narrowed[table[c.maximum ? c.widened[x] : 0]];
}

std::uint32_t filterPaletteEntries(const DibHandle *dib) {
    // A count that reads as negative changes nothing.
    return std::int32_t(dibHeader(dib).biClrUsed) < 0 ? 0 : colourTableEntries(dib);
}

} // namespace tessel

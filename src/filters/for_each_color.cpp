#include "filters/for_each_color.h"

namespace tessel {
namespace {

void setUpChannel(FilterChannel &c, std::uint32_t mask, unsigned shift) {
    // A channel the reader finds empty (a shift of 32 or more, say) also writes as 0.
    c.widen = makeChannelWidener(mask, shift);
    const ChannelNarrower narrow(c.widen);
    for (std::uint32_t t = 0; t < 256; ++t) c.narrowed[t] = narrow(t);
}

} // namespace

void setUpFilterChannels(const DibHandle *dib, FilterChannels *channels) {
    ChannelMasks m = channelMasks(dib);
    setUpChannel(channels->red, m.red, m.redShift);
    setUpChannel(channels->green, m.green, m.greenShift);
    setUpChannel(channels->blue, m.blue, 0);
}

void combineChannel(const FilterChannel &c, const std::uint8_t table[256], CombinedChannel *out) {
    out->mask = c.widen.mask;
    out->shift = c.widen.shift;
    for (std::uint32_t x = 0; x < 256; ++x)
        out->value[x] = c.narrowed[table[x <= c.widen.maximum ? c.widen.table[x] : 0]];
}

std::uint32_t filterPaletteEntries(const DibHandle *dib) {
    // A count that reads as negative changes nothing.
    return std::int32_t(dibHeader(dib).biClrUsed) < 0 ? 0 : colourTableEntries(dib);
}

} // namespace tessel

// The script's view of a GifInfo: nine integers in field order.
#include "codecs/gif.h"

namespace tessel {

// Writes the fields in the fixed order gifInfoFromInts reads back: flags, transparent, background,
// screen width and height, left, top, dictionary size, then colour bits.
void gifInfoToInts(const GifInfo &info, std::int32_t out[GifInfoElements]) {
    out[0] = std::int32_t(info.flags);
    out[1] = info.transparent;
    out[2] = info.background;
    out[3] = info.screenWidth;
    out[4] = info.screenHeight;
    out[5] = info.left;
    out[6] = info.top;
    out[7] = info.dictionarySize;
    out[8] = info.minColourBits;
}

// Reads the same nine integers in that order; screen size and position keep only their low 16
// bits, so 65537 becomes 1.
GifInfo gifInfoFromInts(const std::int32_t in[GifInfoElements]) {
    GifInfo info;
    info.flags = std::uint32_t(in[0]);
    info.transparent = in[1];
    info.background = in[2];
    info.screenWidth = std::uint16_t(in[3]);
    info.screenHeight = std::uint16_t(in[4]);
    info.left = std::uint16_t(in[5]);
    info.top = std::uint16_t(in[6]);
    info.dictionarySize = in[7];
    info.minColourBits = in[8];
    return info;
}

} // namespace tessel

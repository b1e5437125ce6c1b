// The palette reader.
#include <algorithm>
#include <cstring>

#include "core/error.h"
#include "dib/dib_read.h"
#include "dib/pixel.h"

namespace tessel {

std::uint32_t readPalette(const DibHandle *dib, RgbQuad *buffer, std::uint32_t capacity) {
    // Cleared before any check, so a failed call also leaves the buffer zeroed.
    if (buffer) std::memset(buffer, 0, sizeof(RgbQuad) * capacity);
    if (!dib) return fail(ErrNoImage);
    if (dibHeader(dib).biBitCount > 8) return fail(ErrNoPalette);
    // A null buffer bounds the count to 0: nothing is copied and 0 returns without setting an
    // error.
    const std::uint32_t count = std::min({colourTableEntries(dib), 256u, buffer ? capacity : 0u});
    if (count) std::memcpy(buffer, dibPalette(dib), sizeof(RgbQuad) * count);
    return count;
}

} // namespace tessel

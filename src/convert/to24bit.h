// Conversion of any image to uncompressed 24-bit colour, in place.
#pragma once

#include "core/dib.h"

namespace tessel {

// On success the record owns a new 24-bit block; on failure the image is untouched and the
// error word is set.
bool convertTo24Bit(DibHandle *dib);

} // namespace tessel

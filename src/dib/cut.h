// Cutting a rectangle out of an image (shared by the cut export, the half turn and drawing).
#pragma once

#include <cstdint>

#include "core/dib.h"

namespace tessel {

// Position wraps into the image; size 0 (or too large) runs to the edge; a negative size takes
// the same rectangle mirrored. A compressed source gives a compressed result. Null on failure.
DibPtr cutDib(const DibHandle *source, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

} // namespace tessel

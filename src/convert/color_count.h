// Counting the distinct pixel values of an image (values, not colours: two colour-table entries
// of the same colour count twice; bits outside the channel masks are ignored).
#pragma once

#include <cstdint>

#include "core/dib.h"

namespace tessel {

// The number of distinct pixel values, or 0 when counting failed. The image is never changed.
// A set of seen values that cannot be allocated gives 0 and leaves the error word alone; a
// failed copy or run-length expansion gives 0 with the code set there.
std::uint32_t countColors(const DibHandle *dib);

// The count for callers that must tell a failure apart (false with the error word set,
// ErrOutOfMemory when the set of seen values cannot be allocated) and only need to know
// whether it exceeds limit: counting may stop once it does, with any count above limit.
bool countColoursUpTo(const DibHandle *dib, std::uint32_t limit, std::uint32_t *count);

} // namespace tessel

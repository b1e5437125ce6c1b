// Script-side image handles. A script holds a positive 32-bit value per image; the table maps
// it to the DibHandle record. Each value carries its slot's generation, so a freed or
// never-issued value is recognised instead of aliasing another image.
#pragma once

#include <cstdint>

#include "core/dib.h"

namespace tessel {

// The image behind a value, or nullptr for 0, a freed value or one never issued.
DibHandle *lookupHandle(std::int32_t value);
// Registers an image and returns its new value; 0 with ErrOutOfMemory when the table cannot
// grow (the image is freed then). A null image gives 0 and leaves the error word alone.
std::int32_t issueHandle(DibPtr dib);
// Takes an image out of the table and hands it back; nullptr for an unknown value.
DibPtr releaseHandle(std::int32_t value);

} // namespace tessel

// Reading an image's palette and copying out its raw header part and pixel data.
#pragma once

#include <cstdint>

#include "core/dib.h"

namespace tessel {

// Fills buffer (capacity entries) with zeros, then copies the colour table into it: biClrUsed
// entries (2^bits when 0), at most 256 and at most capacity. Returns the count; 0 with
// ErrNoPalette for more than 8 bits per pixel, ErrNoImage for no image.
std::uint32_t readPalette(const DibHandle *dib, RgbQuad *buffer, std::uint32_t capacity);

// Copies the header part and the pixel data (the RLE stream when compressed) into the buffers
// given, and writes the sizes back into the lengths. A buffer needs its length; a null buffer
// with a length only asks for the size. A length smaller than its data gets both needed sizes
// written back and fails with ErrBufferTooSmall; no length at all is ErrNoArgument.
bool copyDibData(const DibHandle *dib, void *header, std::uint32_t *headerLength, void *pixels,
                 std::uint32_t *pixelLength);

} // namespace tessel

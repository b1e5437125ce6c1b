// BMP run-length encodings (BI_RLE8, BI_RLE4), in place on a DibHandle, and the
// copy-then-expand rule every pixel-reading worker follows.
#pragma once

#include "core/dib.h"

namespace tessel {

// Compresses a 4- or 8-bit uncompressed image in place. False with the error word set on failure.
bool compressRle(DibHandle *dib);
// Expands a BI_RLE8/BI_RLE4 image in place. False with the error word set on failure.
bool expandRle(DibHandle *dib);

// Plain (uncompressed) pixels of an image: the image itself, or an expanded copy owned here.
struct PlainDib {
    const DibHandle *dib = nullptr;
    DibPtr owned;
};
// The copy-then-expand rule: fills out with the image itself when it is not compressed,
// else with an expanded copy. False with the error word set on failure.
bool plainPixels(const DibHandle *source, PlainDib *out);
// The same for a mutable working copy: always a fresh copy, expanded when compressed.
DibPtr plainCopy(const DibHandle *source);

} // namespace tessel

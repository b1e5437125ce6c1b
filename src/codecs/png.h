// PNG files through libpng: a reader that maps every colour type onto 1-, 4-, 8- or 24-bit
// images, and a writer for palette and RGB files.
#pragma once

#include <cstdio>

#include "dib/dib.h"

namespace tessel {

// A new image from a PNG file; alpha is dropped, 16-bit samples keep their high byte, a gAMA
// chunk is honoured for a screen gamma of 2.2. Null with the error word set.
DibPtr readPng(const char *fileName);
// The same on an open stream positioned at the start of the file (the caller closes it).
DibPtr readPngStream(std::FILE *file);
// Writes 1/4/8-bit images as palette PNGs and every other depth as 8-bit RGB; interlaced
// non-zero writes Adam7. The image is never changed.
bool writePng(const char *fileName, const DibHandle *dib, int interlaced);

} // namespace tessel

// JPEG files through libjpeg: a reader that makes a 24-bit image and a JFIF writer.
#pragma once

#include <cstdio>

#include "core/dib.h"

namespace tessel {

// A new 24-bit image from a JPEG file; null with the error word set.
DibPtr readJpeg(const char *fileName);
// The same on an open stream positioned at the start of the file (the caller closes it).
DibPtr readJpegStream(std::FILE *file);
// Writes any image as a JFIF file (baseline, or progressive when progressive != 0); quality is
// handed to libjpeg unchanged, which limits it to 1..100. The image is never changed.
bool writeJpeg(const char *fileName, const DibHandle *dib, int quality, int progressive);

} // namespace tessel

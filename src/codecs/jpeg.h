// JPEG files through libjpeg: a reader that makes a 24-bit image and a JFIF writer.
#pragma once

#include <cstdio>

#include "core/dib.h"
#include "dib/target_size.h"

namespace tessel {

// A new 24-bit image from a JPEG file; null with the error word set.
DibPtr readJpeg(const char *fileName);
// The same for a resize to width × height as ts_ResizeDIB reads them: *target receives the exact
// size they name for the whole picture, and the image is decoded at the smallest of libjpeg's
// DCT scales n/8 that still covers it (the whole picture, exactly as readJpeg, when none
// smaller does). The caller resizes the result to *target.
DibPtr readJpegToCover(const char *fileName, std::int32_t width, std::int32_t height, PixelSize *target);
// readJpeg on an open stream positioned at the start of the file (the caller closes it); with
// cover, readJpegToCover's decode, cover holding the width and height asked and receiving the
// target.
DibPtr readJpegStream(std::FILE *file, PixelSize *cover = nullptr);
// Writes any image as a JFIF file (baseline, or progressive when progressive != 0); quality is
// handed to libjpeg unchanged, which limits it to 1..100. The image is never changed.
bool writeJpeg(const char *fileName, const DibHandle *dib, int quality, int progressive);

} // namespace tessel

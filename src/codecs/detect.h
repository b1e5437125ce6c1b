// Image type detection from a file's first bytes, and the load-any-format entry.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/dib.h"

namespace tessel {

enum ImageType : std::uint32_t {
    ImageUnknown = 0,
    ImageBmp = 1,
    ImageJpeg = 2,
    ImagePng = 3,
    ImageGif = 4,
    ImageTiff = 5,
    ImagePic = 6,
    ImageMag = 7,
    ImagePcx = 8,
    ImageDetectFailed = 0xFFFFFF,
};

// The type of a file; subtype (optional) is set to 0 first and then to the format's subtype.
// ImageDetectFailed with the error word set when the name is missing or the file cannot be
// opened or read.
ImageType detectImageType(const char *fileName, std::uint32_t *subtype);
// The same on an open stream (the caller closes it); subtype must not be null.
ImageType detectImageStream(std::FILE *file, std::uint32_t *subtype);

// Detects the type and hands the file to the BMP, JPEG, PNG or GIF reader; any other type,
// or a failed detection, gives ErrUnsupportedType.
DibPtr loadImage(const char *fileName);
// loadImage for a resize to *width × *height as ts_ResizeDIB reads them. A JPEG file is decoded
// at the smallest scale that still covers that size (readJpegToCover), and *width and *height
// become the exact size they name for the whole picture; other files load whole and the two
// stay as given. Resizing the result to *width × *height then gives the picture a whole load
// and that resize would, within the JPEG decoder's rounding (exactly, for other files).
DibPtr loadImageToCover(const char *fileName, std::int32_t *width, std::int32_t *height);

} // namespace tessel

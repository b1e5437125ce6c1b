// The load-any-format entry: detection picks the reader; the reader's result and error code
// are passed on unchanged.
#include "codecs/bmp.h"
#include "codecs/detect.h"
#include "codecs/gif.h"
#include "codecs/jpeg.h"
#include "codecs/png.h"
#include "core/error.h"

namespace tessel {

DibPtr loadImage(const char *fileName) {
    if (!fileName) return fail(ErrNoFileName);
    switch (detectImageType(fileName, nullptr)) {
    case ImageBmp: return readBmp(fileName);
    case ImageJpeg: return readJpeg(fileName);
    case ImagePng: return readPng(fileName);
    case ImageGif: return readGif(fileName, nullptr);
    default: return fail(ErrUnsupportedType);
    }
}

} // namespace tessel

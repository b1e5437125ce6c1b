// The load-any-format entry: detection picks the reader; the reader's result and error code
// are passed on unchanged. Loading for a resize lets the JPEG reader decode at a reduced size.
#include "codecs/bmp.h"
#include "codecs/detect.h"
#include "codecs/gif.h"
#include "codecs/jpeg.h"
#include "codecs/png.h"
#include "core/error.h"

namespace tessel {
namespace {

DibPtr readAs(ImageType type, const char *fileName) {
    switch (type) {
    case ImageBmp: return readBmp(fileName);
    case ImageJpeg: return readJpeg(fileName);
    case ImagePng: return readPng(fileName);
    case ImageGif: return readGif(fileName);
    default: return fail(ErrUnsupportedType);
    }
}

} // namespace

DibPtr loadImage(const char *fileName) {
    if (!fileName) return fail(ErrNoFileName);
    return readAs(detectImageType(fileName, nullptr), fileName);
}

DibPtr loadImageToCover(const char *fileName, std::int32_t *width, std::int32_t *height) {
    if (!fileName) return fail(ErrNoFileName);
    ImageType type = detectImageType(fileName, nullptr);
    if (type != ImageJpeg) return readAs(type, fileName);
    PixelSize target{};
    DibPtr dib = readJpegToCover(fileName, *width, *height, &target);
    *width = target.width;
    *height = target.height;
    return dib;
}

} // namespace tessel

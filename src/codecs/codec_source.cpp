/*
 * Gives a writer 24-bit pixels: the image itself when it already has them, else a converted copy
 * owned by out.
 */
#include "codecs/codec_source.h"

#include "convert/to24bit.h"

namespace tessel {

bool sourceAs24Bit(const DibHandle *image, CodecSource *out) {
    if (dibHeader(image).biBitCount == 24) {
        out->dib = image;
        return true;
    }
    out->owned = copyDib(image);
    if (!out->owned || !convertTo24Bit(out->owned.get())) return false;
    // Set only once the copy and the conversion have succeeded.
    out->dib = out->owned.get();
    return true;
}

} // namespace tessel

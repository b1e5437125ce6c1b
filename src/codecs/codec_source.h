// The form of an image a writer codes from: the image itself when its pixels can be used as
// they are, else a prepared copy owned here. The script's image is never changed.
#pragma once

#include "core/dib.h"

namespace tessel {

struct CodecSource {
    const DibHandle *dib = nullptr;
    DibPtr owned;
};

// 24-bit pixels: the image itself when it has them, else a copy converted to 24 bits.
// False with the error word set by the copy or the conversion.
bool sourceAs24Bit(const DibHandle *image, CodecSource *out);

} // namespace tessel

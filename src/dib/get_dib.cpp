// The data-copy worker behind ts_GetDIB: the raw header part and pixel bytes of an image.
#include <cstring>

#include "core/error.h"
#include "dib/dib_read.h"

namespace tessel {

// At least one length is needed, and each buffer given needs its own; a length with a null buffer
// only asks for the size, which the lines below write back without copying.
bool copyDibData(const DibHandle *dib, void *header, std::uint32_t *headerLength, void *pixels,
                 std::uint32_t *pixelLength) {
    if (!dib) return fail(ErrNoImage);
    if ((!headerLength && !pixelLength) || (header && !headerLength) || (pixels && !pixelLength))
        return fail(ErrNoArgument);
    // Both parts are checked before anything is copied, so one short length leaves both buffers
    // untouched and reports every needed size.
    if ((headerLength && *headerLength < dib->headerBytes) || (pixelLength && *pixelLength < dib->imageBytes)) {
        if (headerLength) *headerLength = dib->headerBytes;
        if (pixelLength) *pixelLength = dib->imageBytes;
        return fail(ErrBufferTooSmall);
    }
    if (header) std::memcpy(header, dib->block, dib->headerBytes);
    if (pixels) std::memcpy(pixels, dib->bits, dib->imageBytes);
    if (headerLength) *headerLength = dib->headerBytes;
    if (pixelLength) *pixelLength = dib->imageBytes;
    return true;
}

} // namespace tessel

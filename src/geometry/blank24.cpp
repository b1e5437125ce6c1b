/*
 * Edits a by-value copy of the header to 24-bit uncompressed at the new size, then calls
 * createDib.
 */
#include "geometry/geometry.h"

namespace tessel {

DibPtr blank24Like(BitmapInfoHeader h, std::int32_t width, std::int32_t height) {
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = 24;
    h.biCompression = BiRgb;
    h.biSizeImage = h.biClrUsed = h.biClrImportant = 0;
    return createDib(&h, nullptr, sizeof h);
}

} // namespace tessel

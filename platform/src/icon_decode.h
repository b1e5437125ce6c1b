// The .ico decoder: bytes in, images out. It touches nothing else, so it can be fuzzed and
// tested on its own; the icon loader (user_icon.cpp) only finds the bytes and keeps the result.
#ifndef TESSEL_PLATFORM_ICON_DECODE_H
#define TESSEL_PLATFORM_ICON_DECODE_H

#include "window_record.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessel::platform {

/* Icons: premultiplied-free 0xAARRGGBB pixels at one or more sizes. */
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
};

/* Sides above this are refused. */
constexpr int MaxIconSide = 256;

/* Every entry of an .ico container (PNG or DIB, each offset and size checked against the
 * bytes) appended to images; false when the container or any entry is malformed. data may be
 * null when size is 0. Throws std::bad_alloc when memory runs out. */
PLATFORM_INTERNAL bool decodeIco(const uint8_t *data, size_t size, std::vector<IconImage> &images);

} // namespace tessel::platform

#endif

// The size a resize request names for a picture: ts_ResizeDIB's reading of a width and a height
// (0 keeps a side, a negative value follows the other side at the picture's aspect ratio).
// Readers that decode at a reduced size use it to know what the resize after them will ask.
#pragma once

#include <cstdint>

namespace tessel {

struct PixelSize {
    std::int32_t width, height;
};

// The exact size width and height name for a picture of the source size (both sides positive);
// a computed side is rounded half up and never below 1.
PixelSize resizeTarget(PixelSize source, std::int32_t width, std::int32_t height);

} // namespace tessel

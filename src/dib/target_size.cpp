// The size a resize request names; see target_size.h.
#include "dib/target_size.h"

#include <algorithm>
#include <climits>

namespace tessel {
namespace {

// The side that follows the other at the source's aspect ratio, rounded half up, at least 1.
std::int32_t followingSide(std::int64_t side, std::int64_t given, std::int64_t otherSide) {
    std::int64_t v = (side * given + otherSide / 2) / otherSide;
    return std::int32_t(std::clamp<std::int64_t>(v, 1, INT32_MAX));
}

} // namespace

PixelSize resizeTarget(PixelSize source, std::int32_t width, std::int32_t height) {
    if (width < 0 && height < 0) width = height = 0;
    if (width == 0) width = source.width;
    if (height == 0) height = source.height;
    if (width < 0)
        width = followingSide(source.width, height, source.height);
    else if (height < 0)
        height = followingSide(source.height, width, source.width);
    return {width, height};
}

} // namespace tessel

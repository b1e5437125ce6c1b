// The platform layer's .ico decoder on arbitrary bytes. Every image it returns must be as large
// as it says, within the side limit, and every pixel is read so that a short one is caught.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "icon_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using tessel::platform::IconImage;
    std::vector<IconImage> images;
    if (!tessel::platform::decodeIco(data, size, images)) return 0;
    volatile std::uint32_t sum = 0;
    for (const IconImage &image : images) {
        if (image.width < 1 || image.height < 1 || image.width > tessel::platform::MaxIconSide ||
            image.height > tessel::platform::MaxIconSide ||
            image.argb.size() != std::size_t(image.width) * std::size_t(image.height))
            std::abort();
        for (std::uint32_t pixel : image.argb) sum = sum + pixel;
    }
    return 0;
}

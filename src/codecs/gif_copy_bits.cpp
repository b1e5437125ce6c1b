// The general bit-field copy behind code packing and pixel packing.
#include "codecs/gif_lzw.h"

namespace tessel {

void copyBits(std::uint8_t *dst, std::size_t dstByte, std::size_t dstBit, const std::uint8_t *src, std::size_t srcByte,
              std::size_t srcBit, std::int32_t count) {
    dstByte += dstBit >> 3;
    dstBit &= 7;
    srcByte += srcBit >> 3;
    srcBit &= 7;
    while (count > 0) {
        // The longest run that stays inside one source byte and one destination byte.
        unsigned n = unsigned(count);
        if (n > 8 - srcBit) n = unsigned(8 - srcBit);
        if (n > 8 - dstBit) n = unsigned(8 - dstBit);
        unsigned mask = (1u << n) - 1;
        unsigned value = (unsigned(src[srcByte]) >> srcBit) & mask;
        dst[dstByte] = std::uint8_t((dst[dstByte] & ~(mask << dstBit)) | (value << dstBit));
        count -= std::int32_t(n);
        srcBit += n;
        dstBit += n;
        srcByte += srcBit >> 3;
        srcBit &= 7;
        dstByte += dstBit >> 3;
        dstBit &= 7;
    }
}

} // namespace tessel

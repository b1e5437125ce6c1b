// Fuzzes RLE expansion: the input is a run-length stream for an image whose size and depth come
// from the input too. A BMP file (as the seeds are) gives its own width, height, depth and the
// stream at its pixel offset; any other input starts with four option bytes: width (two
// bytes), height, depth. Every stream that expands must compress and expand back to the same
// pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dib/rle.h"

namespace {

// Larger images are skipped: each input is expanded, copied, compressed and expanded again, so
// its cost grows with the area it declares, while a run or a delta reaches any pixel of a
// 1,024 x 1,024 image already.
constexpr std::int64_t MaxPixels = 1 << 20;

struct Options {
    std::int32_t width, height;
    std::uint16_t bits;
    const std::uint8_t *stream;
    std::size_t length;
};

std::uint32_t read32(const std::uint8_t *p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

bool parseOptions(const std::uint8_t *data, std::size_t size, Options *o) {
    if (size >= 54 && data[0] == 'B' && data[1] == 'M') {
        std::uint32_t offset = read32(data + 10);
        if (offset >= size) return false;
        o->width = std::int32_t(read32(data + 18) % 4096) + 1;
        o->height = std::int32_t(read32(data + 22) % 4096) + 1;
        o->bits = data[28] == 4 ? 4 : 8;
        o->stream = data + offset;
        o->length = size - offset;
    } else {
        if (size < 5) return false;
        o->width = (data[0] | data[1] << 8) % 2048 + 1;
        o->height = data[2] % 256 + 1;
        o->bits = data[3] & 1 ? 4 : 8;
        o->stream = data + 4;
        o->length = size - 4;
    }
    return std::int64_t(o->width) * o->height <= MaxPixels;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Options o;
    if (!parseOptions(data, size, &o)) return 0;
    tessel::BitmapInfoHeader h{
        40, o.width, o.height, 1, o.bits, o.bits == 8 ? tessel::BiRle8 : tessel::BiRle4, std::uint32_t(o.length),
        0,  0,       0,        0};
    tessel::DibPtr dib = tessel::createDib(&h, o.stream, sizeof h, o.length);
    if (!dib) return 0;
    if (!tessel::expandRle(dib.get())) return 0;
    if (dib->imageBytes != tessel::dibStride(dib.get()) * std::uint32_t(o.height) || tessel::dibIsRle(dib.get()))
        std::abort();
    tessel::DibPtr expanded = tessel::copyDib(dib.get());
    if (!expanded || !tessel::compressRle(dib.get()) || !tessel::expandRle(dib.get())) std::abort();
    if (dib->imageBytes != expanded->imageBytes || std::memcmp(dib->bits, expanded->bits, dib->imageBytes) != 0)
        std::abort();
    return 0;
}

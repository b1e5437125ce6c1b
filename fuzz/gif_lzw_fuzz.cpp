// GIF image data (LZW code streams in sub-blocks) read into DIB rows, and written again from them.
//
// Input: a GIF file (the first image's code size, size, interlacing and data are taken from it,
// which lets real files seed the corpus), or raw: byte 0 the minimum code size, byte 1 flags
// (bit 0 interlaced, bits 1-3 the colour bits), bytes 2-3 width and height - 1, then the
// sub-blocks. Whatever decodes with a code size of 2 to 8 is encoded again and must decode to
// the same pixels.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codecs/gif_io.h"
#include "codecs/gif_lzw.h"
#include "codecs/gif_rows.h"
#include "gif_fuzz_image.h"

namespace {

struct Stream {
    int minCodeSize = 0;
    std::int32_t width = 0, height = 0;
    bool interlaced = false;
    unsigned colourBits = 8;
    const std::uint8_t *data = nullptr;
    std::size_t size = 0;
};

// The first image's code size, size, interlacing and data; false when the file has none.
bool fromGifFile(const std::uint8_t *d, std::size_t n, Stream *s) {
    giffuzz::FirstImage first;
    if (!giffuzz::findFirstImage(d, n, &first)) return false;
    const std::uint8_t *desc = d + first.descriptor;
    s->width = std::int32_t(std::min<std::uint32_t>(first.width, 1024));
    s->height = std::int32_t(std::min<std::uint32_t>(first.height, 1024));
    s->interlaced = desc[8] & 0x40;
    std::size_t p = first.descriptor + 9;
    if (desc[8] & 0x80) p += 3u << ((desc[8] & 7) + 1);
    if (p >= n) return false;
    s->minCodeSize = d[p];
    s->data = d + p + 1;
    s->size = n - p - 1;
    return true;
}

Stream parse(const std::uint8_t *d, std::size_t n) {
    Stream s;
    if (fromGifFile(d, n, &s)) return s;
    if (n < 4) return s;
    s.minCodeSize = d[0] % 16;
    s.interlaced = d[1] & 1;
    s.colourBits = 1 + ((d[1] >> 1) & 7);
    s.width = 1 + d[2];
    s.height = 1 + d[3];
    s.data = d + 4;
    s.size = n - 4;
    return s;
}

std::vector<std::uint8_t> decode(const std::uint8_t *data, std::size_t size, const Stream &s, unsigned depth,
                                 bool *ok) {
    depth = tessel::gifDibDepth(depth);
    std::uint32_t stride = ((depth * std::uint32_t(s.width) + 31) >> 3) & ~3u;
    std::vector<std::uint8_t> bits(std::size_t(stride) * std::size_t(s.height) + 1);
    std::FILE *f = fmemopen(const_cast<std::uint8_t *>(size ? data : bits.data()), size ? size : 1, "rb");
    if (!f) std::abort();
    if (!size) std::fgetc(f);
    *ok = tessel::readGifPixels(bits.data(), s.width, s.height, &depth, s.minCodeSize, f, s.interlaced);
    std::fclose(f);
    return bits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Stream s = parse(data, size);
    if (s.width <= 0 || s.height <= 0) return 0;
    bool ok = false;
    std::vector<std::uint8_t> pixels = decode(s.data, s.size, s, s.colourBits, &ok);
    if (!ok || s.minCodeSize < 2 || s.minCodeSize > 8 || tessel::gifDibDepth(s.colourBits) != 8) return 0;
    char *out = nullptr;
    std::size_t outSize = 0;
    std::FILE *f = open_memstream(&out, &outSize);
    bool compress = s.width % 2 == 0;
    if (!tessel::writeGifPixels(pixels.data(), s.width, s.height, s.minCodeSize, f, s.interlaced, compress,
                                tessel::GifDefaultDictionarySize))
        std::abort();
    std::fclose(f);
    std::vector<std::uint8_t> again = decode(reinterpret_cast<std::uint8_t *>(out), outSize, s, 8, &ok);
    std::free(out);
    std::uint32_t stride = (std::uint32_t(s.width) + 3) & ~3u;
    for (std::int32_t y = 0; y < s.height; ++y)
        if (!ok ||
            std::memcmp(&pixels[std::size_t(y) * stride], &again[std::size_t(y) * stride], std::size_t(s.width)) != 0)
            std::abort(); // the encoder's stream does not decode to what it was given
    return 0;
}

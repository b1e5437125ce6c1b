// Helpers shared by the GIF tests of both programs: in-memory files, test pictures, GIF framing
// around a raw LZW stream, and independent decoders (giflib in process, Pillow through python3).
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "gif_lzw_reference.h"

namespace giftest {

using Bytes = std::vector<std::uint8_t>;

// An 8-bit picture: top-down rows, width bytes each (no padding).
struct Picture {
    std::int32_t width = 0, height = 0;
    Bytes rows;
    std::uint8_t at(std::int32_t x, std::int32_t y) const {
        return rows[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

// The picture as the bottom-up, 4-byte padded pixel block of an 8-bit DIB.
inline Bytes dibBlock(const Picture &p) {
    std::size_t stride = (std::size_t(p.width) + 3) & ~std::size_t(3);
    Bytes b(stride * std::size_t(p.height) + 1, 0xEE); // padding bytes hold junk on purpose
    for (std::int32_t y = 0; y < p.height && p.width > 0; ++y)
        std::memcpy(b.data() + std::size_t(p.height - 1 - y) * stride,
                    p.rows.data() + std::size_t(y) * std::size_t(p.width), std::size_t(p.width));
    return b;
}

enum class Kind { Random, Flat, Stripes, Gradient, Dithered };
inline const char *kindName(Kind k) {
    const char *names[] = {"random", "flat", "stripes", "gradient", "dithered"};
    return names[int(k)];
}

// Indices below 2^bits.
inline Picture makePicture(Kind kind, std::int32_t width, std::int32_t height, int bits, std::uint32_t seed = 1) {
    Picture p{width, height, Bytes(std::size_t(width) * std::size_t(height))};
    std::mt19937 rng(seed);
    const unsigned mask = (1u << bits) - 1;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            unsigned v = 0;
            switch (kind) {
            case Kind::Random: v = rng(); break;
            case Kind::Flat: v = 3 + (x / 97 + y / 61) % 2; break;
            case Kind::Stripes: v = unsigned(x / 3 + y / 5); break;
            case Kind::Gradient: v = unsigned(std::int64_t(x + y) * 256 / std::max(width + height, 1)); break;
            case Kind::Dithered: v = unsigned((x * 7 + y * 3) / 16) + (rng() % 3); break;
            }
            p.rows[std::size_t(y) * std::size_t(width) + std::size_t(x)] = std::uint8_t(v & mask);
        }
    return p;
}

// Runs write(file) on a memory file and returns what was written.
template <typename Write> Bytes captureFile(Write write, bool *ok = nullptr) {
    char *data = nullptr;
    std::size_t size = 0;
    std::FILE *f = open_memstream(&data, &size);
    bool r = write(f);
    std::fclose(f);
    Bytes out(data, data + size);
    std::free(data);
    if (ok) *ok = r;
    return out;
}

// The image data of a picture as the plain reference encoder (gif_lzw_reference.h) writes it; the
// worker tests prove the library's encoder writes the very same bytes.
inline Bytes referenceStream(const Picture &p, int m, bool interlaced = false, bool compress = true,
                             std::int32_t dictionary = gifref::DefaultDictionarySize) {
    Bytes block = dibBlock(p);
    return gifref::encode(block.data(), p.width, p.height, m, interlaced, compress, dictionary);
}

// A memory file to read from (the bytes must outlive it).
inline std::FILE *readFile(const Bytes &b) {
    static const std::uint8_t empty = 0;
    return fmemopen(const_cast<std::uint8_t *>(b.empty() ? &empty : b.data()), b.size(), "rb");
}

// A complete GIF: screen = image, a global grey table of 2^tableBits entries, one image.
inline Bytes wrapGif(const Bytes &stream, std::int32_t width, std::int32_t height, int m, bool interlaced,
                     int tableBits = 0) {
    if (tableBits == 0) tableBits = std::max(m, 1);
    Bytes g = {'G', 'I', 'F', '8', '9', 'a'};
    auto u16 = [&](std::uint32_t v) {
        g.push_back(std::uint8_t(v));
        g.push_back(std::uint8_t(v >> 8));
    };
    u16(std::uint32_t(width));
    u16(std::uint32_t(height));
    g.push_back(std::uint8_t(0x80 | (tableBits - 1)));
    g.push_back(0);
    g.push_back(0);
    for (int i = 0; i < (1 << tableBits); ++i)
        for (int c = 0; c < 3; ++c) g.push_back(std::uint8_t(i * 255 / ((1 << tableBits) - 1)));
    g.push_back(0x2C);
    u16(0);
    u16(0);
    u16(std::uint32_t(width));
    u16(std::uint32_t(height));
    g.push_back(interlaced ? 0x40 : 0);
    g.push_back(std::uint8_t(m));
    g.insert(g.end(), stream.begin(), stream.end());
    g.push_back(0x3B);
    return g;
}

// The first image of a GIF as giflib decodes it: top-down indices, and its colour map.
struct GiflibImage {
    bool ok = false;
    std::int32_t width = 0, height = 0, left = 0, top = 0;
    Bytes indices;
    std::vector<std::uint32_t> colours; // 0x00RRGGBB
    int transparent = -1, delay = -1;
    bool interlaced = false;
    int frames = 0;
};

inline GiflibImage giflibDecode(const Bytes &file, int frame = 0) {
    struct Source {
        const Bytes *b;
        std::size_t pos;
    } src{&file, 0};
    auto read = [](GifFileType *g, GifByteType *buf, int len) -> int {
        auto *s = static_cast<Source *>(g->UserData);
        std::size_t n = std::min(std::size_t(len), s->b->size() - s->pos);
        std::memcpy(buf, s->b->data() + s->pos, n);
        s->pos += n;
        return int(n);
    };
    int err = 0;
    GiflibImage r;
    GifFileType *g = DGifOpen(&src, read, &err);
    if (!g) return r;
    if (DGifSlurp(g) == GIF_OK && g->ImageCount > frame) {
        const SavedImage &im = g->SavedImages[frame];
        r.frames = g->ImageCount;
        r.ok = true;
        r.width = im.ImageDesc.Width;
        r.height = im.ImageDesc.Height;
        r.left = im.ImageDesc.Left;
        r.top = im.ImageDesc.Top;
        r.interlaced = im.ImageDesc.Interlace;
        r.indices.assign(im.RasterBits, im.RasterBits + std::size_t(r.width) * std::size_t(r.height));
        const ColorMapObject *map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : g->SColorMap;
        for (int i = 0; map && i < map->ColorCount; ++i)
            r.colours.push_back(std::uint32_t(map->Colors[i].Red) << 16 | std::uint32_t(map->Colors[i].Green) << 8 |
                                map->Colors[i].Blue);
        GraphicsControlBlock gcb;
        if (DGifSavedExtensionToGCB(g, frame, &gcb) == GIF_OK) {
            r.transparent = gcb.TransparentColor;
            r.delay = gcb.DelayTime;
        }
    }
    DGifCloseFile(g, &err);
    return r;
}

inline void writeBytes(const std::string &path, const Bytes &b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
}

inline Bytes readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pillow's indices of the first frame of each file, written beside it as <file>.pil.
inline bool pillowDecode(const std::vector<std::string> &files) {
    std::string cmd = "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\nfor f in sys.argv[1:]:\n"
                      "  im = Image.open(f); im.seek(0)\n  open(f + '.pil', 'wb').write(im.tobytes())\"";
    for (const std::string &f : files) cmd += " '" + f + "'";
    return std::system(cmd.c_str()) == 0;
}

inline bool havePillow() {
    static const bool have = std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
    return have;
}

} // namespace giftest

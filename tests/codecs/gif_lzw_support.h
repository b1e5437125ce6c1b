// Helpers of the LZW and image-data tests (worker tests only: they call the codec's own
// functions): the library's image data for a picture, an independent reader of sub-blocks, raw
// code streams packed and framed by hand, and image data decoded into indices.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "codecs/gif_io.h"
#include "codecs/gif_lzw.h"
#include "codecs/gif_rows.h"
#include "gif_test_support.h"

namespace lzwtest {

using namespace giftest;

// Bit i of a byte string, least significant bit of each byte first.
inline bool bitAt(const Bytes &b, std::size_t i) { return (b[i >> 3] >> (i & 7)) & 1; }

// The library's image data for a picture.
inline Bytes encodeStream(const Picture &p, int m, bool interlaced = false, bool compress = true,
                          std::int32_t dictionary = tessel::GifDefaultDictionarySize) {
    Bytes block = dibBlock(p);
    bool ok = false;
    Bytes out = captureFile(
        [&](std::FILE *f) {
            return tessel::writeGifPixels(block.data(), p.width, p.height, m, f, interlaced, compress, dictionary);
        },
        &ok);
    EXPECT_TRUE(ok);
    return out;
}

inline Bytes subBlockData(const Bytes &stream, bool *framedWell = nullptr) {
    Bytes data;
    std::size_t i = 0;
    bool well = true;
    std::vector<std::size_t> lengths;
    while (i < stream.size() && stream[i] != 0) {
        lengths.push_back(stream[i]);
        data.insert(data.end(), stream.begin() + std::ptrdiff_t(i) + 1,
                    stream.begin() + std::ptrdiff_t(i + 1 + stream[i]));
        i += 1 + stream[i];
    }
    well = i + 1 == stream.size();
    for (std::size_t k = 0; k + 1 < lengths.size(); ++k) well = well && lengths[k] == 255;
    if (framedWell) *framedWell = well;
    return data;
}

using Codes = std::vector<std::pair<unsigned, unsigned>>;

// Packs (code, width) pairs least significant bit first: a raw code stream.
inline Bytes packBits(const Codes &codes) {
    Bytes data;
    std::size_t bit = 0;
    for (auto [code, width] : codes)
        for (unsigned b = 0; b < width; ++b, ++bit) {
            if (bit / 8 >= data.size()) data.push_back(0);
            data[bit / 8] |= std::uint8_t(((code >> b) & 1) << (bit % 8));
        }
    return data;
}

// Frames data in sub-blocks of the given lengths (cycled; 255 when none are given).
inline Bytes frame(const Bytes &data, std::vector<std::size_t> chunks = {255}) {
    Bytes out;
    std::size_t pos = 0, k = 0;
    while (pos < data.size()) {
        std::size_t n = std::min(chunks[k++ % chunks.size()], data.size() - pos);
        out.push_back(std::uint8_t(n));
        out.insert(out.end(), data.begin() + std::ptrdiff_t(pos), data.begin() + std::ptrdiff_t(pos + n));
        pos += n;
    }
    out.push_back(0);
    return out;
}

inline Bytes packCodes(const Codes &codes) { return frame(packBits(codes)); }

// Re-frames a stream's data in sub-blocks of the given lengths (cycled).
inline Bytes reframe(const Bytes &stream, std::vector<std::size_t> chunks) {
    return frame(subBlockData(stream), chunks);
}

struct Decoded {
    bool ok = false;
    unsigned depth = 0;
    Bytes indices; // top-down, width per row, unpacked from the DIB rows
    Bytes block;   // the pixel block as written
    int nextByte = EOF;
};

inline Decoded decode(const Bytes &stream, std::int32_t width, std::int32_t height, int m, bool interlaced = false,
                      unsigned depthIn = 8, std::uint8_t fill = 0xA5) {
    Decoded d;
    unsigned depth = tessel::gifDibDepth(depthIn);
    std::uint32_t stride = ((depth * std::uint32_t(width) + 31) >> 3) & ~3u;
    d.block.assign(std::size_t(stride) * std::size_t(height), fill);
    d.depth = depthIn;
    std::FILE *f = readFile(stream);
    d.ok = tessel::readGifPixels(d.block.data(), width, height, &d.depth, m, f, interlaced);
    d.nextByte = std::fgetc(f);
    std::fclose(f);
    if (!d.ok) return d;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t *row = &d.block[std::size_t(height - 1 - y) * stride];
        for (std::int32_t x = 0; x < width; ++x) {
            unsigned v = depth == 8   ? row[x]
                         : depth == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                      : (row[x / 8] >> (7 - x % 8)) & 1;
            d.indices.push_back(std::uint8_t(v));
        }
    }
    return d;
}

// A byte sink that appends to a Bytes.
inline bool appendTo(void *context, const std::uint8_t *bytes, std::size_t n) {
    static_cast<Bytes *>(context)->insert(static_cast<Bytes *>(context)->end(), bytes, bytes + n);
    return true;
}

// Encodes indices fed piece bytes at a time into a memory sink.
inline Bytes encodeRaw(const Bytes &indices, int m, std::size_t piece, bool compress = true) {
    Bytes out;
    tessel::LzwEncoderPtr e = tessel::lzwEncodeStart(m, compress, tessel::GifDefaultDictionarySize, {appendTo, &out});
    EXPECT_TRUE(e);
    if (!e) return out;
    for (std::size_t at = 0; at < indices.size(); at += piece)
        tessel::lzwEncodePut(e.get(), indices.data() + at, std::min(piece, indices.size() - at));
    EXPECT_TRUE(tessel::lzwEncodeFinish(e.get()));
    return out;
}

} // namespace lzwtest

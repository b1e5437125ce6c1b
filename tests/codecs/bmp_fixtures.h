// BMP test fixtures built in the test itself (no checked-in files): a BMP byte builder, file
// helpers, loading through the export, and a plain reference decoder of DIB blocks to RGB.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "testhost.h"
#include "widened_channels.h"

namespace bmptest {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes &b, std::uint32_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
inline void put32(Bytes &b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
inline std::uint32_t get32(const std::uint8_t *p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// What goes into a BMP file; the defaults make a valid 4 x 2 8-bit file once pixels are given.
struct BmpSpec {
    std::uint32_t infoBytes = 40;
    std::int32_t width = 4, height = 2;
    std::uint16_t planes = 1, bits = 8;
    std::uint32_t compression = 0, sizeImage = 0, clrUsed = 0;
    std::int32_t xRes = 2835, yRes = 2835;
    std::vector<std::uint32_t> masks; // after a 40-byte header; inside a longer one
    Bytes palette;                    // raw entries as stored (3 or 4 bytes each)
    Bytes gap;                        // bytes between the colour table and the pixels
    Bytes pixels;
    std::optional<std::uint32_t> bfSize, bfOffBits;
};

inline Bytes infoHeader(const BmpSpec &s) {
    Bytes b;
    put32(b, s.infoBytes);
    if (s.infoBytes == 12) {
        put16(b, std::uint32_t(s.width));
        put16(b, std::uint32_t(s.height));
        put16(b, s.planes);
        put16(b, s.bits);
        return b;
    }
    put32(b, std::uint32_t(s.width));
    put32(b, std::uint32_t(s.height));
    put16(b, s.planes);
    put16(b, s.bits);
    for (std::uint32_t v : {s.compression, s.sizeImage, std::uint32_t(s.xRes), std::uint32_t(s.yRes), s.clrUsed, 0u})
        put32(b, v);
    if (s.infoBytes > 40)
        for (std::uint32_t m : s.masks) put32(b, m);
    b.resize(s.infoBytes, 0);
    return b;
}

inline Bytes buildBmp(const BmpSpec &s) {
    Bytes body = infoHeader(s);
    if (s.infoBytes == 40)
        for (std::uint32_t m : s.masks) put32(body, m);
    body.insert(body.end(), s.palette.begin(), s.palette.end());
    body.insert(body.end(), s.gap.begin(), s.gap.end());
    std::uint32_t offBits = s.bfOffBits.value_or(std::uint32_t(14 + body.size()));
    body.insert(body.end(), s.pixels.begin(), s.pixels.end());
    Bytes file{'B', 'M'};
    put32(file, s.bfSize.value_or(std::uint32_t(14 + body.size())));
    put32(file, 0);
    put32(file, offBits);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// A grey ramp of n RGBQUAD (or RGBTRIPLE) entries: entry i = (i, i, i) scaled to 0..255.
inline Bytes greyPalette(std::uint32_t n, std::uint32_t entryBytes = 4) {
    Bytes p;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint8_t v = std::uint8_t(n > 1 ? i * 255 / (n - 1) : 0);
        for (std::uint32_t k = 0; k < entryBytes; ++k) p.push_back(k < 3 ? v : 0);
    }
    return p;
}

inline Bytes pattern(std::size_t n, std::uint32_t seed = 1) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t((i * 37 + seed * 11 + (i >> 5)) & 0xFF);
    return b;
}

inline std::string writeFile(const std::string &dir, const std::string &name, const Bytes &bytes) {
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

inline Bytes readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Loaded {
    std::int32_t ret = 0, handle = 0, error = 0;
};

// ts_BMPtoDIB on a file; error is the error word afterwards (cleared before the call).
inline Loaded load(testhost::TestHost &t, const std::string &path) {
    t.clearError();
    testhost::Variable &result = t.ints({-7});
    Loaded l;
    l.ret = t.call("ts_BMPtoDIB", {testhost::string(path), testhost::variable(result)});
    l.handle = testhost::TestHost::intAt(result, 0);
    l.error = t.lastError();
    return l;
}

inline std::int32_t save(testhost::TestHost &t, std::int32_t handle, const std::string &path) {
    return t.call("ts_DIBtoBMP", {testhost::string(path), testhost::integer(handle)});
}

// ----- Reference decoding of an uncompressed block to RGB, top row first -----

struct Rgb {
    std::uint32_t width = 0, height = 0;
    Bytes pixels; // r, g, b per pixel
};

// A channel's value max (all ones, or a mask with holes) widened to 8 bits: the written-out
// answers where there are some, else v x 255 / max rounded half up; 0 for an empty channel.
inline std::uint8_t widenValue(std::uint32_t v, std::uint32_t max) {
    if (max == 0) return 0;
    const unsigned bits = unsigned(std::bit_width(max));
    const std::uint8_t *table = bits <= 6 && max == (1u << bits) - 1 ? widened::table(bits) : nullptr;
    if (table) return table[v];
    return std::uint8_t(std::floor(255.0 / max * double(v) + 0.5));
}

inline std::uint8_t widen(std::uint32_t value, std::uint32_t mask) {
    if (mask == 0) return 0;
    unsigned shift = unsigned(std::countr_zero(mask));
    return widenValue((value & mask) >> shift, mask >> shift);
}

// Masks as the BMP format defines them: stored ones with BI_BITFIELDS, else 5-5-5 / 8-8-8.
inline void bitfieldMasks(const testhost::TestHost::Block &b, std::uint32_t m[3]) {
    if (b.compression() == 3) {
        for (int i = 0; i < 3; ++i) m[i] = get32(b.bytes.data() + 40 + 4 * i);
    } else if (b.bitCount() == 16) {
        m[0] = 0x7C00, m[1] = 0x03E0, m[2] = 0x001F;
    } else {
        m[0] = 0xFF0000, m[1] = 0xFF00, m[2] = 0xFF;
    }
}

inline void referencePixel(const testhost::TestHost::Block &b, const std::uint8_t *row, std::uint32_t x,
                           std::uint8_t *out) {
    unsigned bits = unsigned(b.bitCount());
    if (bits <= 8) {
        std::uint32_t index = bits == 8   ? row[x]
                              : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                          : (row[x / 8] >> (7 - x % 8)) & 1;
        std::uint32_t entries = (b.headerBytes - 40) / 4;
        const std::uint8_t *q = b.bytes.data() + 40 + 4 * index;
        bool inTable = index < entries;
        out[0] = inTable ? q[2] : 0, out[1] = inTable ? q[1] : 0, out[2] = inTable ? q[0] : 0;
    } else if (bits == 24) {
        out[0] = row[3 * x + 2], out[1] = row[3 * x + 1], out[2] = row[3 * x];
    } else {
        std::uint32_t m[3];
        bitfieldMasks(b, m);
        std::uint32_t v = bits == 16 ? std::uint32_t(row[2 * x] | row[2 * x + 1] << 8) : get32(row + 4 * x);
        for (int c = 0; c < 3; ++c) out[c] = widen(v, m[c]);
    }
}

inline Rgb referenceRgb(const testhost::TestHost::Block &b) {
    Rgb rgb;
    rgb.width = std::uint32_t(b.width());
    rgb.height = std::uint32_t(b.height());
    std::size_t stride = (std::size_t(rgb.width) * std::size_t(b.bitCount()) + 31) / 32 * 4;
    rgb.pixels.resize(std::size_t(rgb.width) * rgb.height * 3);
    for (std::uint32_t y = 0; y < rgb.height; ++y) {
        const std::uint8_t *row = b.pixels() + stride * (rgb.height - 1 - y);
        for (std::uint32_t x = 0; x < rgb.width; ++x)
            referencePixel(b, row, x, &rgb.pixels[(std::size_t(y) * rgb.width + x) * 3]);
    }
    return rgb;
}

// ----- Pillow, through Debian's python3 -----

inline bool pillowAvailable() {
    static int available = -1;
    if (available < 0) available = std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
    return available == 1;
}

// Decodes each file with Pillow to RGB; a file Pillow refuses gives nullopt.
inline std::vector<std::optional<Rgb>> pillowDecode(const std::vector<std::string> &files, const std::string &scratch) {
    std::string command = "/usr/bin/python3 " TESSEL_SOURCE_DIR "/tests/interop/bmp_pillow.py";
    std::vector<std::string> outs;
    for (std::size_t i = 0; i < files.size(); ++i) {
        outs.push_back(scratch + "/pillow-" + std::to_string(i) + ".rgb");
        std::remove(outs.back().c_str());
        command += " '" + files[i] + "' '" + outs.back() + "'";
    }
    EXPECT_EQ(std::system((command + " 2>/dev/null").c_str()), 0);
    std::vector<std::optional<Rgb>> result;
    for (const std::string &out : outs) {
        Bytes raw = readFile(out);
        if (raw.size() < 8) {
            result.emplace_back();
            continue;
        }
        Rgb rgb{get32(raw.data()), get32(raw.data() + 4), Bytes(raw.begin() + 8, raw.end())};
        result.emplace_back(rgb);
    }
    return result;
}

// Pillow widens an n-bit channel by bit replication, the library by rounding 255/max x v; both
// keep the n-bit value in their top bits, so a channel of n bits compares through it.
inline std::uint8_t pillowChannel(std::uint8_t pillow, unsigned bits) {
    if (bits >= 8) return pillow;
    std::uint32_t max = (1u << bits) - 1;
    return widenValue(std::uint32_t(pillow >> (8 - bits)), max);
}

// Compares our RGB with Pillow's; channelBits gives each channel's stored precision.
inline ::testing::AssertionResult sameAsPillow(const Rgb &ours, const Rgb &pillow, const unsigned channelBits[3]) {
    if (ours.width != pillow.width || ours.height != pillow.height)
        return ::testing::AssertionFailure() << "size " << ours.width << "x" << ours.height << " vs Pillow's "
                                             << pillow.width << "x" << pillow.height;
    for (std::size_t i = 0; i < ours.pixels.size(); ++i) {
        std::uint8_t expected = pillowChannel(pillow.pixels[i], channelBits[i % 3]);
        if (ours.pixels[i] != expected)
            return ::testing::AssertionFailure()
                   << "pixel " << (i / 3) % ours.width << "," << (i / 3) / ours.width << " channel " << i % 3 << ": "
                   << int(ours.pixels[i]) << " vs Pillow's " << int(pillow.pixels[i]);
    }
    return ::testing::AssertionSuccess();
}

} // namespace bmptest

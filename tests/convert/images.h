// Small images for the conversion worker tests, made with the library's createDib (the plain byte
// helpers, shared with the export tests, are in pixel_bytes.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/dib.h"
#include "pixel_bytes.h"

namespace convtest {

// An image from memory rows (stride-padded pixel bytes), optional masks and colour table.
struct ImageDesc {
    int width = 1, height = 1, bits = 24;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> masks{};   // red, green, blue for BI_BITFIELDS
    std::vector<std::uint32_t> palette{}; // 0x00RRGGBB
    std::vector<std::uint8_t> pixels{};   // empty = zero
    std::uint32_t sizeImage = 0;          // for run-length data
};

inline tessel::DibPtr makeDib(const ImageDesc &s) {
    std::vector<std::uint8_t> header(40 + 12 + 4 * s.palette.size() + 4);
    tessel::BitmapInfoHeader h{40,
                               s.width,
                               s.height,
                               1,
                               std::uint16_t(s.bits),
                               s.compression,
                               s.sizeImage,
                               2835,
                               2835,
                               std::uint32_t(s.palette.size()),
                               0};
    std::memcpy(header.data(), &h, 40);
    std::size_t at = 40;
    for (std::uint32_t m : s.masks) std::memcpy(header.data() + at, &m, 4), at += 4;
    for (std::uint32_t c : s.palette) {
        tessel::RgbQuad q{std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16), 0};
        std::memcpy(header.data() + at, &q, 4), at += 4;
    }
    return tessel::createDib(header.data(), s.pixels.empty() ? nullptr : s.pixels.data(), header.size(),
                             s.pixels.empty() ? SIZE_MAX : s.pixels.size());
}

} // namespace convtest

// forEachColor: the one way every colour filter reaches the colours of an image, in the
// image's own format. Palette images have only their colour table rewritten (pixels, even
// run-length-compressed ones, stay as they are); 24-bit pixels are rewritten byte by byte;
// 16- and 32-bit pixels are widened to 8 bits per channel, changed and narrowed back.
//
// An operation is any callable bool(std::uint8_t &red, std::uint8_t &green, std::uint8_t &blue)
// that changes the three values in place and returns false when the colour stays as it was
// (a 16/32-bit pixel is then left exactly as it was). It may also provide
// void row24(std::uint8_t *row, std::size_t pixels) to rewrite a run of 24-bit pixels at once;
// rows without end bytes are handed over as one run. An operation that is one lookup table per
// channel may provide const std::uint8_t *channelTable(int channel) (0 red, 1 green, 2 blue):
// 16/32-bit pixels then take one combined lookup per channel (widen, table, narrow).
#pragma once

#include <cstdint>
#include <cstring>

#include "core/dib.h"
#include "dib/pixel.h"

namespace tessel {

// One channel of a 16/32-bit pixel: the pixel reader's widening, and the narrowing back,
// computed once per call.
struct FilterChannel {
    ChannelWidener widen;
    std::uint32_t narrowed[256]; // t -> y, already shifted and masked into place
};

struct FilterChannels {
    FilterChannel red, green, blue;
};

// Sets up the three channels of a 16- or 32-bit image.
void setUpFilterChannels(const DibHandle *dib, FilterChannels *channels);

// The colour table of a palette image (entries as the header counts them, never past the
// header part).
std::uint32_t filterPaletteEntries(const DibHandle *dib);

template <typename Op> void forEachPaletteColour(DibHandle *dib, Op &op) {
    std::uint32_t entries = filterPaletteEntries(dib);
    RgbQuad *table = dibPalette(dib);
    for (std::uint32_t i = 0; i < entries; ++i) op(table[i].red, table[i].green, table[i].blue);
}

template <typename Op> void forEach24BitColour(DibHandle *dib, Op &op) {
    const BitmapInfoHeader &h = dibHeader(dib);
    std::uint32_t stride = dibStride(h.biWidth, 24);
    if constexpr (requires { op.row24(dib->bits, std::size_t(1)); }) {
        auto width = std::size_t(h.biWidth);
        if (stride == 3 * width) return op.row24(dib->bits, width * std::size_t(h.biHeight));
        for (std::int32_t y = 0; y < h.biHeight; ++y) op.row24(dib->bits + std::size_t(stride) * y, width);
    } else {
        for (std::int32_t y = 0; y < h.biHeight; ++y) {
            std::uint8_t *row = dib->bits + std::size_t(stride) * y;
            for (std::int32_t x = 0; x < h.biWidth; ++x, row += 3) op(row[2], row[1], row[0]);
        }
    }
}

// One channel's widening, table and narrowing in one lookup, for channels of at most 8 bits.
// A channel with no bits reads as 0 and so always contributes the (empty) narrowed 0.
struct CombinedChannel {
    std::uint32_t mask;
    unsigned shift;
    std::uint32_t value[256]; // x -> narrowed[table[widened[x]]]
};

void combineChannel(const FilterChannel &c, const std::uint8_t table[256], CombinedChannel *out);

// Rewrites every Word pixel of the image through change(pixel, &out), which returns false to
// leave a pixel as it was.
template <typename Word, typename Change> void rewriteWords(DibHandle *dib, Change change) {
    const BitmapInfoHeader &h = dibHeader(dib);
    std::uint32_t stride = dibStride(h.biWidth, h.biBitCount);
    for (std::int32_t y = 0; y < h.biHeight; ++y) {
        std::uint8_t *row = dib->bits + std::size_t(stride) * y;
        for (std::int32_t x = 0; x < h.biWidth; ++x) {
            Word pixel, out{};
            std::memcpy(&pixel, row + sizeof(Word) * x, sizeof pixel);
            if (change(pixel, &out)) std::memcpy(row + sizeof(Word) * x, &out, sizeof out);
        }
    }
}

template <typename Word>
void forEachWordByTables(DibHandle *dib, const FilterChannels &c, const std::uint8_t *const tables[3]) {
    CombinedChannel r, g, b;
    combineChannel(c.red, tables[0], &r);
    combineChannel(c.green, tables[1], &g);
    combineChannel(c.blue, tables[2], &b);
    rewriteWords<Word>(dib, [&](Word pixel, Word *out) {
        *out = Word(r.value[(pixel & r.mask) >> r.shift] | g.value[(pixel & g.mask) >> g.shift] |
                    b.value[(pixel & b.mask) >> b.shift]);
        return true;
    });
}

template <typename Word, typename Op> void forEachWordColour(DibHandle *dib, Op &op) {
    FilterChannels c;
    setUpFilterChannels(dib, &c);
    if constexpr (requires { op.channelTable(0); }) {
        if (c.red.widen.maximum <= 255 && c.green.widen.maximum <= 255 && c.blue.widen.maximum <= 255) {
            const std::uint8_t *const tables[3] = {op.channelTable(0), op.channelTable(1), op.channelTable(2)};
            return forEachWordByTables<Word>(dib, c, tables);
        }
    }
    rewriteWords<Word>(dib, [&](Word pixel, Word *out) {
        std::uint8_t r = c.red.widen(pixel), g = c.green.widen(pixel), b = c.blue.widen(pixel);
        if (!op(r, g, b)) return false;
        *out = Word(c.red.narrowed[r] | c.green.narrowed[g] | c.blue.narrowed[b]);
        return true;
    });
}

// Applies op to every colour of the image. Cannot fail; other bit counts change nothing.
template <typename Op> void forEachColor(DibHandle *dib, Op &&op) {
    const BitmapInfoHeader &h = dibHeader(dib);
    if (h.biWidth <= 0 || h.biHeight <= 0) return;
    switch (h.biBitCount) {
    case 1:
    case 4:
    case 8: forEachPaletteColour(dib, op); break;
    case 24:
        if (!dibIsRle(dib)) forEach24BitColour(dib, op);
        break;
    case 16: forEachWordColour<std::uint16_t>(dib, op); break;
    case 32: forEachWordColour<std::uint32_t>(dib, op); break;
    default: break;
    }
}

} // namespace tessel

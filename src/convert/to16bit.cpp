/*
 * Converts an image to 16 bits per pixel by rounding each channel to its nearest level, with no
 * error diffusion. convertTo16Bit leaves an image already in the asked layout alone; otherwise
 * make16Bit builds a new block from the plain pixels: a 16-bit header, with the masks only when
 * masks were asked for, then quantiseRows reads each row as blue-green-red and packs every pixel
 * through a FieldQuantiser made from the masks in use. The old block is replaced only once the new
 * one is complete.
 */
#include "convert/to16bit.h"

#include <cstring>

#include "convert/layout16.h"
#include "core/error.h"
#include "dib/pixel.h"
#include "dib/rle.h"

namespace tessel {

bool inLayout16(const DibHandle *dib, const BitMasks *masks) {
    const BitmapInfoHeader &h = dibHeader(dib);
    if (h.biBitCount != 16) return false;
    // Without masks only a BI_RGB 16-bit image counts as in layout; with masks the stored masks
    // must match all three exactly.
    if (!masks) return h.biCompression == BiRgb;
    const std::uint32_t *stored = dibMasks(dib);
    return stored && BitMasks{stored[0], stored[1], stored[2]} == *masks;
}

Header16 header16(const DibHandle *source, const BitMasks *masks) {
    Header16 h{dibHeader(source), masks ? *masks : BitMasks{}};
    h.info.biBitCount = 16;
    h.info.biCompression = masks ? BiBitfields : BiRgb;
    h.info.biClrUsed = 0;
    return h;
}

void makeFieldQuantiser(const BitMasks &masks, FieldQuantiser *out) {
    const std::uint32_t mask[3] = {masks.blue, masks.green, masks.red};
    const unsigned shift[3] = {0, maskWidth(masks.blue), maskWidth(masks.blue | masks.green)};
    for (int c = 0; c < 3; ++c) {
        const ChannelWidener widen = makeChannelWidener(mask[c], shift[c]);
        const ChannelNarrower narrow(widen);
        // For each 8-bit value the table keeps the nearest field and the level that field widens
        // back to, which the dithered step uses as the quantised colour.
        for (std::uint32_t v = 0; v < 256; ++v) {
            const std::uint32_t field = narrow(v);
            out->field[c][v] = std::uint16_t(field);
            out->level[c][v] = widen(field);
        }
    }
}

namespace {

// Only a red mask from 1 to 0xFFFF is taken as asked; anything else stores the 5-5-5 masks.
BitMasks checkedMasks(const BitMasks &asked) { return asked.red != 0 && asked.red < 0x10000 ? asked : Masks555; }

void quantiseRows(const PixelReader &reader, const DibHandle *source, DibHandle *target, const BitMasks &masks,
                  std::uint8_t *bgr) {
    FieldQuantiser quantiser;
    makeFieldQuantiser(masks, &quantiser);
    const BitmapInfoHeader &h = dibHeader(source);
    const std::uint32_t stride = dibStride(target);
    for (std::int32_t y = 0; y < h.biHeight; ++y) {
        readBgrRow(reader, dibRow(source, y), h.biWidth, bgr);
        std::uint8_t *row = target->bits + std::size_t(stride) * std::size_t(y);
        for (std::int32_t x = 0; x < h.biWidth; ++x) {
            const std::uint8_t *c = bgr + 3 * std::size_t(x);
            storePixel16(row, x, quantiser.pixel(c[0], c[1], c[2]));
        }
        // Bytes after the 2 * width used bytes of the row, up to the stride, are zeroed padding.
        std::memset(row + 2 * std::size_t(h.biWidth), 0, stride - 2 * std::size_t(h.biWidth));
    }
}

} // namespace

DibPtr make16Bit(const DibHandle *dib, const BitMasks *masks) {
    PlainDib plain;
    if (!plainPixels(dib, &plain)) return nullptr;
    PixelReader reader;
    if (!preparePixelReader(plain.dib, &reader)) return fail(ErrBadBitCount);
    // The quantiser always needs masks, so 5-5-5 stands in when none are asked; the header still
    // gets nullptr and stays BI_RGB.
    const BitMasks used = masks ? checkedMasks(*masks) : Masks555;
    const Header16 header = header16(plain.dib, masks ? &used : nullptr);
    std::uint32_t imageBytes = 0;
    if (!dibImageBytes(header.info.biWidth, header.info.biHeight, 16, &imageBytes)) return fail(ErrOutOfMemory);
    // 52 bytes is the 40-byte header plus three 4-byte masks.
    DibPtr target = allocDib(masks ? 52 : 40, imageBytes);
    Buffer bgr = target ? allocBuffer(std::size_t(header.info.biWidth) * 3) : nullptr;
    if (!bgr) return fail(ErrOutOfMemory);
    // Copying headerBytes of the Header16 keeps the masks only in a 52-byte header.
    std::memcpy(target->block, &header, target->headerBytes);
    dibHeader(target.get()).biSizeImage = imageBytes;
    quantiseRows(reader, plain.dib, target.get(), used, bgr.get());
    return target;
}

bool convertTo16Bit(DibHandle *dib, const BitMasks *masks) {
    if (!dib) return fail(ErrNoImage);
    if (inLayout16(dib, masks)) return true;
    DibPtr target = make16Bit(dib, masks);
    if (!target) return false;
    adoptDib(dib, std::move(target));
    return true;
}

} // namespace tessel

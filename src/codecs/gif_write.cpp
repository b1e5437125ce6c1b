// The GIF writer: single images and looping animations. Each image is prepared from a copy of
// the script's image (reduced to 8 bits, expanded if run-length compressed); its colour table
// has 2^b entries for the smallest b that numbers its colours, and the LZW coder does the rest.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "codecs/gif.h"
#include "codecs/gif_io.h"
#include "codecs/gif_lzw.h"
#include "codecs/replace_file.h"
#include "convert/to8bit.h"
#include "core/colour.h"
#include "core/error.h"
#include "dib/rle.h"

namespace tessel {

namespace {

// An 8-bit copy of an image, with what its GIF image needs.
struct PreparedImage {
    DibPtr dib;
    std::uint32_t colourCount = 0;
    unsigned tableBits = 0; // b: the table has 2^b entries
    int minCodeSize = 0;
};

unsigned bitsFor(std::uint32_t colourCount) {
    unsigned b = 1;
    while ((1u << b) < colourCount) ++b;
    return b;
}

// GIF sizes are 16-bit; a larger image would be written with wrapped sizes, so it is refused.
constexpr std::int32_t MaxGifSide = 65535;

bool prepareImage(const DibHandle *source, std::int32_t minColourBits, PreparedImage *out) {
    if (dibHeader(source).biWidth > MaxGifSide || std::abs(dibHeader(source).biHeight) > MaxGifSide)
        return fail(ErrBadSize);
    unsigned sourceBits = std::min<unsigned>(dibHeader(source).biBitCount, 8);
    out->dib = copyDib(source);
    if (!out->dib || !convertTo8Bit(out->dib.get())) return false;
    if (dibIsRle(out->dib.get()) && !expandRle(out->dib.get())) return false;
    std::uint32_t used = dibHeader(out->dib.get()).biClrUsed;
    out->colourCount = std::clamp<std::uint32_t>(used ? used : 1u << sourceBits, 1, 256);
    out->tableBits = bitsFor(out->colourCount);
    out->tableBits = std::max<std::int32_t>(std::int32_t(out->tableBits), std::min(minColourBits, 8));
    out->minCodeSize = std::max<int>(int(out->tableBits), 2);
    return true;
}

// Collects bytes of the framing, then writes them at once.
struct Piece {
    std::uint8_t bytes[3 * 256 + 64];
    std::size_t size = 0;
    Piece &add(std::initializer_list<std::uint8_t> b) {
        for (std::uint8_t v : b) bytes[size++] = v;
        return *this;
    }
    Piece &u16(std::uint32_t v) { return add({std::uint8_t(v), std::uint8_t(v >> 8)}); }
    Piece &text(const char *s, std::size_t n) {
        std::memcpy(bytes + size, s, n);
        size += n;
        return *this;
    }
    // The prepared image's colours as red, green, blue; entries past its colours are black.
    Piece &colourTable(const PreparedImage &image) {
        const RgbQuad *palette = dibPalette(image.dib.get());
        for (std::uint32_t i = 0; i < (1u << image.tableBits); ++i) {
            if (i < image.colourCount)
                add({palette[i].red, palette[i].green, palette[i].blue});
            else
                add({0, 0, 0});
        }
        return *this;
    }
};

bool writePiece(std::FILE *file, const Piece &p) {
    if (std::fwrite(p.bytes, 1, p.size, file) == p.size) return true;
    return fail(ErrFileWrite);
}

// The index of a colour in the prepared image's table: an index as given (the last a byte
// holds at most), or the first of the image's colours equal to a colour; 0 when none is.
std::uint8_t colourIndex(const PreparedImage &image, const ColourOrIndex &c) {
    if (c.kind == ColourOrIndex::Index) return std::uint8_t(std::min<std::uint32_t>(c.index, 255));
    if (c.kind == ColourOrIndex::None) return 0;
    const RgbQuad *palette = dibPalette(image.dib.get());
    for (std::uint32_t i = 0; i < image.colourCount; ++i)
        if (toBgr(palette[i]) == c.colour) return std::uint8_t(i);
    return 0;
}

// Pixel aspect byte from the resolution: (x * 64 / y) - 15, 49 for square pixels, 0 unknown.
std::uint8_t aspectByte(const BitmapInfoHeader &h) {
    if (h.biXPelsPerMeter == 0 || h.biYPelsPerMeter == 0) return 0;
    return std::uint8_t(std::int64_t(h.biXPelsPerMeter) * 64 / h.biYPelsPerMeter - 15);
}

bool encodeImage(std::FILE *file, const PreparedImage &image, bool interlaced, bool compress, std::int32_t dictionary) {
    const BitmapInfoHeader &h = dibHeader(image.dib.get());
    return writeGifPixels(image.dib->bits, h.biWidth, h.biHeight, image.minCodeSize, file, interlaced, compress,
                          dictionary);
}

// Everything of a single-image file up to and including the minimum code size.
Piece singleImageHead(const PreparedImage &image, const GifInfo &info) {
    const BitmapInfoHeader &h = dibHeader(image.dib.get());
    const bool placed = info.placed, transparent = info.transparent.kind != ColourOrIndex::None;
    Piece p;
    p.text(transparent ? "GIF89a" : "GIF87a", 6);
    p.u16(placed ? info.screenWidth : std::uint32_t(h.biWidth))
        .u16(placed ? info.screenHeight : std::uint32_t(h.biHeight));
    p.add({std::uint8_t(0xF0 + image.tableBits - 1), colourIndex(image, info.background), aspectByte(h)});
    p.colourTable(image);
    if (transparent) p.add({0x21, 0xF9, 0x04, 0x01, 0, 0, colourIndex(image, info.transparent), 0});
    p.add({0x2C}).u16(placed ? info.left : 0).u16(placed ? info.top : 0);
    p.u16(std::uint32_t(h.biWidth)).u16(std::uint32_t(h.biHeight));
    p.add({std::uint8_t(info.interlaced ? 0x40 : 0x00), std::uint8_t(image.minCodeSize)});
    return p;
}

bool finishFile(ReplacedFile *out) {
    std::uint8_t trailer = 0x3B;
    if (std::fwrite(&trailer, 1, 1, out->file.get()) != 1) return fail(ErrFileWrite);
    return finishReplacement(out);
}

} // namespace

bool writeGif(const char *fileName, const DibHandle *dib, const GifWriteOptions &options) {
    if (!dib) return fail(ErrNoImage);
    if (!fileName || !*fileName) return fail(ErrNoFileName);
    PreparedImage image;
    if (!prepareImage(dib, options.minColourBits, &image)) return false;
    ReplacedFile out;
    if (!openReplacement(fileName, &out)) return false;
    std::FILE *file = out.file.get();
    const std::int32_t dictionary = options.dictionarySize.value_or(GifDefaultDictionarySize);
    if (!writePiece(file, singleImageHead(image, options.image)) ||
        !encodeImage(file, image, options.image.interlaced, options.compress, dictionary))
        return false;
    return finishFile(&out);
}

namespace {

struct Frame {
    const DibHandle *dib;
    std::uint16_t delay;
};

Piece animationHead(std::uint32_t width, std::uint32_t height) {
    Piece p;
    p.text("GIF89a", 6).u16(width).u16(height).add({0x00, 0, 0});
    p.add({0x21, 0xFF, 0x0B}).text("NETSCAPE2.0", 11).add({0x03, 0x01, 0x00, 0x00, 0x00});
    return p;
}

Piece frameHead(const PreparedImage &image, std::uint16_t delay) {
    const BitmapInfoHeader &h = dibHeader(image.dib.get());
    Piece p;
    p.add({0x21, 0xF9, 0x04, 0x00}).u16(delay).add({0x00, 0x00});
    p.add({0x2C}).u16(0).u16(0).u16(std::uint32_t(h.biWidth)).u16(std::uint32_t(h.biHeight));
    p.add({std::uint8_t(0x80 + image.tableBits - 1)});
    p.colourTable(image);
    p.add({std::uint8_t(image.minCodeSize)});
    return p;
}

bool writeFrame(std::FILE *file, const Frame &frame) {
    PreparedImage image;
    return prepareImage(frame.dib, 0, &image) && writePiece(file, frameHead(image, frame.delay)) &&
           encodeImage(file, image, false, true, GifDefaultDictionarySize);
}

} // namespace

bool writeGifAnimation(const char *fileName, std::span<const DibHandle *const> frames, std::uint16_t delay) {
    if (!fileName || !*fileName) return fail(ErrNoFileName);
    if (frames.empty()) return fail(ErrNoFrames);
    std::uint32_t width = 0, height = 0;
    for (const DibHandle *dib : frames) {
        if (!dib) return fail(ErrNoImage);
        width = std::max(width, std::uint32_t(dibHeader(dib).biWidth));
        height = std::max(height, std::uint32_t(std::abs(dibHeader(dib).biHeight)));
    }
    ReplacedFile out;
    if (!openReplacement(fileName, &out)) return false;
    if (!writePiece(out.file.get(), animationHead(width, height))) return false;
    for (const DibHandle *dib : frames)
        if (!writeFrame(out.file.get(), {dib, delay})) return false;
    return finishFile(&out);
}

} // namespace tessel

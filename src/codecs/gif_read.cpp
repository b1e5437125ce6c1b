// The GIF reader: the first image of a file, at its own size, as a 1-, 4- or 8-bit palette DIB.
//
// Only what precedes the first image descriptor is parsed (graphic control extensions for
// transparency; comment, plain-text and application extensions are skipped); the image data
// is left to the image data reader, and nothing after it is read. A file with no colour table at all
// gives an 8-bit image whose 256 colours are black.
#include <algorithm>
#include <cstring>

#include "codecs/file_owner.h"
#include "codecs/gif.h"
#include "codecs/gif_io.h"
#include "codecs/gif_rows.h"
#include "core/colour.h"
#include "core/error.h"

namespace tessel {

namespace {

constexpr std::size_t ScratchBytes = sizeof(BitmapInfoHeader) + 256 * sizeof(RgbQuad);

struct GifReader {
    std::FILE *file = nullptr;
    std::uint8_t *scratch = nullptr; // header, then 256 colour entries
    GifInfo result;
    GifReadRequest request;
    unsigned tableBits = 0; // bits of the colour table in force; 0 = none yet
    bool interlaced = false;
    int minCodeSize = 0;

    BitmapInfoHeader &header() { return *reinterpret_cast<BitmapInfoHeader *>(scratch); }
    RgbQuad *colours() { return reinterpret_cast<RgbQuad *>(scratch + sizeof(BitmapInfoHeader)); }
    // Entry index of the scratch table.
    BgrPixel colourAt(std::uint32_t index) { return toBgr(colours()[index & 0xFF]); }
};

bool readBytes(std::FILE *file, void *to, std::size_t n) {
    if (std::fread(to, 1, n, file) == n) return true;
    return fail(ErrFileRead);
}

bool readByte(std::FILE *file, unsigned *value) {
    std::uint8_t b;
    if (!readBytes(file, &b, 1)) return false;
    *value = b;
    return true;
}

// Reads 2^bits entries of red, green, blue over the start of the scratch table.
bool readColourTable(GifReader &r, unsigned bits) {
    std::uint8_t rgb[3 * 256];
    std::size_t entries = std::size_t(1) << bits;
    if (!readBytes(r.file, rgb, 3 * entries)) return false;
    RgbQuad *table = r.colours();
    for (std::size_t i = 0; i < entries; ++i) table[i] = {rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i], 0};
    r.header().biClrUsed = std::uint32_t(entries);
    r.tableBits = bits;
    return true;
}

bool readSignature(GifReader &r) {
    char signature[6];
    if (!readBytes(r.file, signature, 6)) return false;
    if (std::memcmp(signature, "GIF87a", 6) != 0 && std::memcmp(signature, "GIF89a", 6) != 0) return fail(ErrNotGif);
    return true;
}

bool readScreen(GifReader &r) {
    std::uint8_t d[7];
    if (!readBytes(r.file, d, sizeof d)) return false;
    r.result.screenWidth = gifU16(d);
    r.result.screenHeight = gifU16(d + 2);
    if (!(d[4] & 0x80)) return true;
    if (!readColourTable(r, (d[4] & 7u) + 1)) return false;
    r.result.background = r.request.backgroundAsIndex ? byIndex(d[5]) : byColour(r.colourAt(d[5]));
    return true;
}

bool readGraphicControl(GifReader &r) {
    std::uint8_t g[6];
    if (!readBytes(r.file, g, sizeof g)) return false;
    if (g[0] != 4 || g[5] != 0) return fail(ErrBadGifBlock);
    // The index until the image's own colour table, if any, is known.
    if (g[1] & 1) r.result.transparent = byIndex(g[4]);
    return true;
}

bool skipSubBlocks(std::FILE *file) {
    for (unsigned length; readByte(file, &length);) {
        if (length == 0) return true;
        if (std::fseek(file, long(length), SEEK_CUR) != 0) return fail(ErrFileSeek);
    }
    return false;
}

bool badBlock() { return fail(ErrBadGifBlock); }

bool readExtension(GifReader &r, unsigned label) {
    switch (label) {
    case 0xF9: return readGraphicControl(r);
    case 0x01:
    case 0xFE:
    case 0xFF: return skipSubBlocks(r.file);
    default: return badBlock();
    }
}

// Reads blocks up to and including the first image separator.
bool readBlocksBeforeImage(GifReader &r) {
    for (;;) {
        unsigned introducer = 0, label = 0;
        if (!readByte(r.file, &introducer)) return false;
        if (introducer == 0x2C) return true;
        if (introducer != 0x21) return badBlock();
        if (!readByte(r.file, &label) || !readExtension(r, label)) return false;
    }
}

// The image descriptor after its separator, the local colour table and the code size byte.
bool readImageDescriptor(GifReader &r) {
    std::uint8_t d[9];
    if (!readBytes(r.file, d, sizeof d)) return false;
    r.result.left = gifU16(d);
    r.result.top = gifU16(d + 2);
    BitmapInfoHeader &h = r.header();
    h.biWidth = gifU16(d + 4);
    h.biHeight = gifU16(d + 6);
    if (r.result.left != 0 || r.result.top != 0 || h.biWidth != r.result.screenWidth ||
        h.biHeight != r.result.screenHeight)
        r.result.placed = true;
    r.interlaced = (d[8] & 0x40) != 0;
    if ((d[8] & 0x80) && !readColourTable(r, (d[8] & 7u) + 1)) return false;
    ColourOrIndex &transparent = r.result.transparent;
    if (transparent.kind != ColourOrIndex::None && !r.request.transparentAsIndex)
        transparent = byColour(r.colourAt(transparent.index));
    unsigned codeSize = 0;
    if (!readByte(r.file, &codeSize)) return false;
    r.minCodeSize = int(codeSize);
    return true;
}

DibPtr decodeImage(GifReader &r) {
    BitmapInfoHeader &h = r.header();
    std::int32_t bits = std::int32_t(r.tableBits);
    if (bits == 0) { // no colour table anywhere: 256 black entries
        bits = 8;
        h.biClrUsed = 256;
    }
    if (bits <= r.request.minColourBits) bits = r.request.minColourBits;
    h.biSize = sizeof(BitmapInfoHeader);
    h.biPlanes = 1;
    h.biCompression = BiRgb;
    h.biBitCount = std::uint16_t(gifDibDepth(unsigned(std::min(bits, 8))));
    DibPtr dib = createDib(r.scratch, nullptr, ScratchBytes);
    if (!dib) return nullptr;
    unsigned depth = h.biBitCount;
    if (!readGifPixels(dib->bits, h.biWidth, h.biHeight, &depth, r.minCodeSize, r.file, r.interlaced)) return nullptr;
    return dib;
}

} // namespace

DibPtr readGif(const char *fileName, GifInfo *info, const GifReadRequest &request) {
    if (!fileName || !*fileName) return fail(ErrNoFileName);
    Buffer scratch = allocZeroedBuffer(ScratchBytes);
    if (!scratch) return fail(ErrOutOfMemory);
    StdioFile file = openFile(fileName, "rb");
    if (!file) return fail(ErrFileOpen);
    GifReader r;
    r.file = file.get();
    r.scratch = scratch.get();
    r.request = request;
    if (!readSignature(r) || !readScreen(r) || !readBlocksBeforeImage(r) || !readImageDescriptor(r)) return nullptr;
    DibPtr dib = decodeImage(r);
    if (!dib) return nullptr;
    r.result.interlaced = r.interlaced;
    if (info) *info = r.result;
    return dib;
}

} // namespace tessel

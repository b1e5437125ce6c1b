#include "convert/to8bit.h"

#include <algorithm>
#include <cstring>

#include "convert/color_count.h"
#include "convert/layout16.h"
#include "convert/to16bit.h"
#include "convert/to24bit.h"
#include "core/error.h"
#include "dib/pixel.h"
#include "dib/rle.h"

namespace tessel {
namespace {

// The image the palette is made from, and how many distinct values it has.
struct Reduction {
    const DibHandle *source = nullptr;
    DibPtr reduced;            // the 15-bit image, when the image had more than 256 colours
    std::uint32_t colours = 0; // e, or any value above 256 when there are more
    std::uint32_t entries = 0; // n
};

// Images of more than 256 colours are reduced to 5-5-5 first (with the same diffusion); a
// count that cannot be made is a failure, never a guess. Only "more than 256" matters for a
// large count, so counting stops there; the median cut counts its colours itself.
bool prepareReduction(const DibHandle *dib, DitherChoice dither, Reduction *out) {
    out->source = dib;
    const BitmapInfoHeader &h = dibHeader(dib);
    if (h.biBitCount < 8) {
        out->colours = out->entries = colourTableEntries(dib);
        return true;
    }
    if (!countColoursUpTo(dib, 256, &out->colours)) return false;
    if (out->colours > 256 && !inLayout16(dib, nullptr)) {
        out->reduced = makeDithered16Bit(dib, nullptr, dither);
        if (!out->reduced || !countColoursUpTo(out->reduced.get(), 256, &out->colours)) return false;
        out->source = out->reduced.get();
    }
    out->entries = std::min<std::uint32_t>(out->colours, 256);
    return true;
}

// An 8-bit image of the source's size with n colour entries (copied from a palette source,
// else zero) and zero pixels.
DibPtr blankTarget(const DibHandle *source, std::uint32_t entries) {
    const std::size_t bytes = 40 + 4 * std::size_t(entries);
    Buffer header = allocZeroedBuffer(bytes);
    if (!header) return fail(ErrOutOfMemory);
    BitmapInfoHeader info = dibHeader(source);
    if (info.biBitCount < 8) {
        RgbQuad palette[256];
        loadPalette(source, palette);
        std::memcpy(header.get() + 40, palette, 4 * std::size_t(std::min<std::uint32_t>(entries, 256)));
    }
    info.biBitCount = 8;
    info.biCompression = BiRgb;
    info.biClrUsed = entries;
    std::memcpy(header.get(), &info, sizeof info);
    return createDib(header.get(), nullptr, bytes);
}

// The exact route: 16- and 32-bit images through a 24-bit copy, run-length data expanded.
bool fillExact(DibHandle *target, const DibHandle *source) {
    const unsigned bits = dibHeader(source).biBitCount;
    if (bits == 16 || bits == 32) {
        DibPtr copy = copyDib(source);
        return copy && convertTo24Bit(copy.get()) && mapExactPalette(target, copy.get());
    }
    PlainDib plain;
    return plainPixels(source, &plain) && mapExactPalette(target, plain.dib);
}

} // namespace

bool convertTo8Bit(DibHandle *dib, PaletteChoice palette, DitherChoice dither) {
    if (!dib) return fail(ErrNoImage);
    if (dibHeader(dib).biBitCount == 8) return true;
    // No pixel of another depth maps to an index, and above 8 bits its colour count of 0 would
    // ask for an image with no colour table: refused before anything is made.
    if (!isDibBitCount(dibHeader(dib).biBitCount)) return fail(ErrBadBitCount);
    Reduction r;
    if (!prepareReduction(dib, dither, &r)) return false;
    DibPtr target = blankTarget(r.source, r.entries);
    if (!target) return false;
    const bool filled = r.colours > 256 ? quantizeMedianCut(target.get(), r.source, r.colours, palette, dither)
                                        : fillExact(target.get(), r.source);
    if (!filled) return false;
    r = Reduction{};
    adoptDib(dib, std::move(target));
    dibHeader(dib).biSizeImage = dib->imageBytes;
    return true;
}

} // namespace tessel

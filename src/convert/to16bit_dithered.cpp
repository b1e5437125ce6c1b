#include <cstring>

#include "convert/dither.h"
#include "convert/layout16.h"
#include "convert/to16bit.h"
#include "convert/to24bit.h"
#include "convert/to8bit.h"
#include "core/error.h"
#include "dib/pixel.h"
#include "dib/rle.h"

namespace tessel {
namespace {

// The 16-bit format step: start colours from an 8-bit (colour table) or 24-bit source; an
// adjusted colour becomes the pixel of its quantised fields, and q is what those fields widen to.
struct Step16 {
    const DibHandle *source;
    DibHandle *target;
    bool indexed;
    RgbQuad palette[256];
    FieldQuantiser quantiser;
    struct Cursor {
        const std::uint8_t *in;
        std::uint8_t *out;
    };

    Cursor cursor(std::int32_t y) const { return Cursor{dibRow(source, y), dibRow(target, y)}; }
    Bgr start(const Cursor &c, std::int32_t x) const {
        if (indexed) {
            const RgbQuad &e = palette[c.in[x]];
            return Bgr{e.blue, e.green, e.red};
        }
        const std::uint8_t *p = c.in + 3 * std::size_t(x);
        return Bgr{p[0], p[1], p[2]};
    }
    Bgr quantise(Cursor &c, std::int32_t x, const Bgr &u, bool write) const {
        if (write) storePixel16(c.out, x, quantiser.pixel(u.b, u.g, u.r));
        return Bgr{quantiser.level[0][u.b], quantiser.level[1][u.g], quantiser.level[2][u.r]};
    }

    // Packed: each channel's entry holds its biased error and its field of the pixel, so the
    // sum of the three is the whole answer.
    const PackedTables *tables = nullptr;
    const PackedTables &packedTables() const { return *tables; }
    void fillTables(PackedTables &t) const {
        fillPackedTables(t, [this](int c, int v) {
            return packed::field(c, std::uint64_t(v - quantiser.level[c][v]) + packed::Bias) |
                   std::uint64_t(quantiser.field[c][v]) << 48;
        });
    }
    std::uint64_t packedStart(const Cursor &c, std::int32_t x) const {
        const Bgr s = start(c, x);
        return packed::field(0, std::uint64_t(s.b)) | packed::field(1, std::uint64_t(s.g)) |
               packed::field(2, std::uint64_t(s.r));
    }
    std::uint64_t quantisePacked(Cursor &c, std::int32_t x, std::uint64_t word) const {
        storePixel16(c.out, x, std::uint16_t(word >> 48));
        return 0;
    }
};

// The destination: the source's header made 16-bit, with no rows (all pixels zero).
DibPtr blankTarget(const DibHandle *dib, const BitMasks *masks) {
    Buffer header = allocBuffer(sizeof(Header16));
    if (!header) return fail(ErrOutOfMemory);
    Header16 h = header16(dib, masks);
    h.info.biSizeImage = 0;
    std::memcpy(header.get(), &h, sizeof h);
    return createDib(header.get(), nullptr, sizeof h);
}

// An 8- or 24-bit plain source: deeper images through a 24-bit copy, 1- and 4-bit images
// through an 8-bit copy with the same colour table.
bool diffusionSource(const DibHandle *dib, PlainDib *out) {
    const unsigned bits = dibHeader(dib).biBitCount;
    if (bits == 8 || bits == 24) return plainPixels(dib, out);
    DibPtr copy = copyDib(dib);
    if (!copy) return false;
    if (bits > 8 ? !convertTo24Bit(copy.get()) : !convertTo8Bit(copy.get())) return false;
    out->owned = std::move(copy);
    out->dib = out->owned.get();
    return true;
}

} // namespace

DibPtr makeDithered16Bit(const DibHandle *dib, const BitMasks *masks, DitherChoice choice) {
    if (choice.kernel == 0) return make16Bit(dib, masks);
    DibPtr target = blankTarget(dib, masks);
    if (!target) return nullptr;
    PlainDib source;
    if (!diffusionSource(dib, &source)) return nullptr;
    const BitmapInfoHeader &h = dibHeader(source.dib);
    const unsigned bits = h.biBitCount;
    if (bits != 8 && bits != 24) return fail(ErrBadBitCount);
    Diffusion diffusion;
    if (!prepareDiffusion(choice, h.biWidth, h.biHeight, &diffusion)) return nullptr;
    Step16 step{source.dib, target.get(), bits == 8, {}, {}};
    if (step.indexed) loadPalette(source.dib, step.palette);
    makeFieldQuantiser(masks ? *masks : Masks555, &step.quantiser);
    Array<PackedTables> tables;
    if (!attachPackedTables(choice, step, &tables)) return nullptr;
    diffuse(diffusion, step);
    dibHeader(target.get()).biSizeImage = target->imageBytes;
    return target;
}

bool convertTo16BitDithered(DibHandle *dib, const BitMasks *masks, DitherChoice dither) {
    if (!dib) return fail(ErrNoImage);
    if (inLayout16(dib, masks)) return true;
    DibPtr target = makeDithered16Bit(dib, masks, dither);
    if (!target) return false;
    adoptDib(dib, std::move(target));
    return true;
}

} // namespace tessel

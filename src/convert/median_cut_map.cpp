// The median cut's pixel mapping: every pixel to the entry of its key, or to the nearest entry
// (found once per key), with or without error diffusion.
#include "convert/median_cut.h"

#include "convert/dither.h"
#include "convert/to8bit.h"
#include "core/error.h"

namespace tessel {

namespace {

// The palette and what is known of each 15-bit key: the lookup both mapping routes share.
struct PaletteLookup {
    const RgbQuad *palette;
    std::uint16_t *code;

    // The start colour of a 15-bit pixel: its palette entry when its value is an entry's key,
    // else its own colour.
    Bgr start(std::uint16_t pixel) const {
        const std::uint16_t v = pixel & 0x7FFF, t = code[v];
        if (t < PaletteSize) return Bgr{palette[t].blue, palette[t].green, palette[t].red};
        return Bgr{fiveBitLevels.widen[v & 31], fiveBitLevels.widen[(v >> 5) & 31],
                   fiveBitLevels.widen[(v >> 10) & 31]};
    }
    // The entry for a colour with key k: remembered, or else searched and remembered.
    std::uint8_t index(std::uint16_t k, const Bgr &c) {
        const std::uint16_t t = code[k];
        return t < CodeKnownBelow ? std::uint8_t(t & 0xFF) : nearest(k, c);
    }
    // The entry nearest to c by squared distance (the first of equal distances), remembered
    // for key k. Runs at most once per key, so it stays out of the pixel loop's way.
    [[gnu::noinline]] std::uint8_t nearest(std::uint16_t k, const Bgr &c) {
        std::uint32_t best = UINT32_MAX;
        int found = 0;
        for (int i = 0; i < PaletteSize; ++i) {
            const int db = c.b - palette[i].blue, dg = c.g - palette[i].green, dr = c.r - palette[i].red;
            const std::uint32_t d = std::uint32_t(db * db) + std::uint32_t(dr * dr) + std::uint32_t(dg * dg);
            if (d < best) best = d, found = i;
        }
        code[k] = std::uint16_t(NearestCode | found);
        return std::uint8_t(found);
    }
};

// The 8-bit format step: an adjusted colour is indexed by its key; q is the entry's colour.
struct Step8 {
    PaletteLookup lookup;
    const DibHandle *source;
    DibHandle *target;
    const std::uint8_t *in = nullptr;
    std::uint8_t *out = nullptr;

    void row(std::int32_t y) {
        in = dibRow(source, y);
        out = dibRow(target, y);
    }
    Bgr start(std::int32_t x) const { return lookup.start(std::uint16_t(in[2 * x] | in[2 * x + 1] << 8)); }
    Bgr quantise(std::int32_t x, const Bgr &u, bool write) {
        const std::uint8_t i = lookup.index(colorKey(unsigned(u.b), unsigned(u.g), unsigned(u.r)), u);
        if (write) out[x] = i;
        const RgbQuad &q = lookup.palette[i];
        return Bgr{q.blue, q.green, q.red};
    }
};

void mapWithoutDiffusion(PaletteLookup &lookup, const DibHandle *source, DibHandle *target) {
    const BitmapInfoHeader &h = dibHeader(source);
    for (std::int32_t y = 0; y < h.biHeight; ++y) {
        const std::uint8_t *in = dibRow(source, y);
        std::uint8_t *out = dibRow(target, y);
        for (std::int32_t x = 0; x < h.biWidth; ++x) {
            const std::uint16_t v = std::uint16_t(in[2 * x] | in[2 * x + 1] << 8) & 0x7FFF;
            const std::uint16_t t = lookup.code[v];
            out[x] = t < CodeKnownBelow ? std::uint8_t(t & 0xFF) : lookup.index(v, lookup.start(v));
        }
    }
}

} // namespace

bool quantizeMedianCut(DibHandle *destination, const DibHandle *source15, std::uint32_t colourCount,
                       PaletteChoice palette, DitherChoice choice) {
    const BitmapInfoHeader &h = dibHeader(source15), &d = dibHeader(destination);
    if (colourCount <= 256 || h.biBitCount != 16 || h.biCompression != BiRgb || d.biBitCount != 8 ||
        d.biCompression != BiRgb || destination->headerBytes < 40 + 4 * PaletteSize || d.biWidth != h.biWidth ||
        d.biHeight != h.biHeight)
        return fail(ErrNoArgument);
    Diffusion diffusion;
    if (choice.kernel != 0 && !prepareDiffusion(choice, h.biWidth, h.biHeight, &diffusion)) return false;
    Array<ColorCell> cells = allocArray<ColorCell>(Colors15, false);
    Array<std::uint16_t> code = cells ? allocArray<std::uint16_t>(Colors15, false) : nullptr;
    if (!code) return fail(ErrOutOfMemory);
    RgbQuad *table = dibPalette(destination);
    buildMedianCutPalette(source15, palette, cells.get(), table, code.get());
    PaletteLookup lookup{table, code.get()};
    if (choice.kernel == 0) {
        mapWithoutDiffusion(lookup, source15, destination);
    } else {
        Step8 step{lookup, source15, destination};
        diffuse(diffusion, step);
    }
    return true;
}

} // namespace tessel

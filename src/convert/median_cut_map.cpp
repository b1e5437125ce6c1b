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
        if (t < CodeKnownBelow) return std::uint8_t(t & 0xFF);
        const std::uint8_t found = nearest(c);
        code[k] = std::uint16_t(NearestCode | found);
        return found;
    }
    // The entry nearest to c by squared distance (the first of equal distances). Runs at most
    // once per key, so it stays out of the pixel loop's way.
    [[gnu::noinline]] std::uint8_t nearest(const Bgr &c) const {
        std::uint32_t best = UINT32_MAX;
        int found = 0;
        for (int i = 0; i < PaletteSize; ++i) {
            const int db = c.b - palette[i].blue, dg = c.g - palette[i].green, dr = c.r - palette[i].red;
            const std::uint32_t d = std::uint32_t(db * db) + std::uint32_t(dr * dr) + std::uint32_t(dg * dg);
            if (d < best) best = d, found = i;
        }
        return std::uint8_t(found);
    }
};

// The 8-bit format step: an adjusted colour is indexed by its key; q is the entry's colour.
//
// A key's entry is the one nearest to the first colour, in memory order, that had the key. The
// engine runs rows together, so a key met first in a lower row may still be met earlier in
// memory order by a row above: a group of rows marks the keys it searched (CodeInGroup) with
// the position that searched them, and a later look-up from an earlier position refuses the
// group, which then runs again one row at a time.
struct Step8 {
    PaletteLookup lookup;
    const DibHandle *source;
    DibHandle *target;
    std::uint64_t width;
    std::uint64_t *searchedAt; // per key in the group: the position that searched it
    std::uint16_t *searched;   // the keys the group searched
    std::uint32_t searchedCount = 0;
    bool inGroup = false; // between beginRows and endRows: the other modes run in memory order
    bool reordered = false;

    struct Cursor {
        const std::uint8_t *in;
        std::uint8_t *out;
        std::uint64_t position; // of the row's first pixel, in memory order
    };

    Cursor cursor(std::int32_t y) const {
        return Cursor{dibRow(source, y), dibRow(target, y), std::uint64_t(y) * width};
    }
    Bgr start(const Cursor &c, std::int32_t x) const {
        return lookup.start(std::uint16_t(c.in[2 * x] | c.in[2 * x + 1] << 8));
    }
    Bgr quantise(Cursor &c, std::int32_t x, const Bgr &u, bool write) {
        const std::uint16_t k = colorKey(unsigned(u.b), unsigned(u.g), unsigned(u.r)), t = lookup.code[k];
        const std::uint8_t i = t < CodeKnownBelow ? std::uint8_t(t & 0xFF) : searchInGroup(k, u, c.position + x);
        if (write) c.out[x] = i;
        const RgbQuad &q = lookup.palette[i];
        return Bgr{q.blue, q.green, q.red};
    }

    // Packed: each channel's entry holds its biased clamped value and its part of the key.
    const PackedTables *tables = nullptr;
    std::uint64_t entryColour[PaletteSize] = {}; // packed
    const PackedTables &packedTables() const { return *tables; }
    void fillTables(PackedTables &t) {
        fillPackedTables(t, [](int c, int v) {
            return packed::field(c, std::uint64_t(v) + packed::Bias) | std::uint64_t(fiveBitLevels.narrow[v])
                                                                           << (48 + 5 * c);
        });
        for (int i = 0; i < PaletteSize; ++i) {
            const RgbQuad &q = lookup.palette[i];
            entryColour[i] = packed::field(0, q.blue) | packed::field(1, q.green) | packed::field(2, q.red);
        }
    }
    std::uint64_t packedStart(const Cursor &c, std::int32_t x) const {
        const Bgr s = start(c, x);
        return packed::field(0, std::uint64_t(s.b)) | packed::field(1, std::uint64_t(s.g)) |
               packed::field(2, std::uint64_t(s.r));
    }
    std::uint64_t quantisePacked(Cursor &c, std::int32_t x, std::uint64_t word) {
        const auto k = std::uint16_t(word >> 48), t = lookup.code[k];
        const std::uint8_t i =
            t < CodeKnownBelow ? std::uint8_t(t & 0xFF) : searchInGroup(k, clampedOf(word), c.position + x);
        c.out[x] = i;
        return entryColour[i];
    }
    static Bgr clampedOf(std::uint64_t word) {
        const int bias = int(packed::Bias);
        return Bgr{packed::channelOf(word, 0) - bias, packed::channelOf(word, 1) - bias,
                   packed::channelOf(word, 2) - bias};
    }
    [[gnu::noinline]] std::uint8_t searchInGroup(std::uint16_t k, const Bgr &u, std::uint64_t position) {
        const std::uint16_t t = lookup.code[k];
        if (t != CodeUnknown) {
            if (searchedAt[k] > position) reordered = true;
            return std::uint8_t(t & 0xFF);
        }
        if (!inGroup) return lookup.index(k, u);
        const std::uint8_t found = lookup.nearest(u);
        lookup.code[k] = std::uint16_t(CodeInGroup | found);
        searchedAt[k] = position;
        searched[searchedCount++] = k;
        return found;
    }
    void beginRows() {
        searchedCount = 0;
        inGroup = true;
        reordered = false;
    }
    bool groupRefused() const { return reordered; }
    bool endRows() {
        inGroup = false;
        for (std::uint32_t n = 0; n < searchedCount; ++n) {
            std::uint16_t &t = lookup.code[searched[n]];
            t = reordered ? CodeUnknown : std::uint16_t(NearestCode | (t & 0xFF));
        }
        return !reordered;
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
    Array<std::uint16_t> searched = code ? allocArray<std::uint16_t>(Colors15, false) : nullptr;
    Array<std::uint64_t> searchedAt = searched ? allocArray<std::uint64_t>(Colors15, false) : nullptr;
    if (!searchedAt) return fail(ErrOutOfMemory);
    RgbQuad *table = dibPalette(destination);
    buildMedianCutPalette(source15, palette, cells.get(), table, code.get());
    PaletteLookup lookup{table, code.get()};
    if (choice.kernel == 0) {
        mapWithoutDiffusion(lookup, source15, destination);
    } else {
        Step8 step{lookup, source15, destination, std::uint64_t(h.biWidth), searchedAt.get(), searched.get()};
        Array<PackedTables> tables;
        if (!attachPackedTables(choice, step, &tables)) return false;
        diffuse(diffusion, step);
    }
    return true;
}

} // namespace tessel

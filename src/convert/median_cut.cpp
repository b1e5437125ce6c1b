#include "convert/median_cut.h"

#include <algorithm>
#include <cmath>

#include "convert/dither.h"
#include "convert/to8bit.h"
#include "hostapi/error_state.h"

namespace tessel {

std::uint8_t widen5(unsigned level) { return std::uint8_t(std::floor(double(level) * 255.0 / 31.0 + 0.5)); }
std::uint8_t narrow5(unsigned channel) { return std::uint8_t(std::floor(double(channel) * 31.0 / 255.0 + 0.5)); }

namespace {

// Q and W as tables: the mapping looks them up for every pixel.
struct LevelTables {
    std::uint8_t narrow[256], widen[32];
    LevelTables() {
        for (unsigned c = 0; c < 256; ++c) narrow[c] = narrow5(c);
        for (unsigned c = 0; c < 32; ++c) widen[c] = widen5(c);
    }
};
const LevelTables levels;

// Cells compare by colour value when the sort key leaves a tie: red, green, blue in turn,
// which is the order of their 15-bit values.
std::uint32_t packed(const ColorCell &c) { return std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue; }

enum Axis { Blue, Green, Red };
std::uint8_t channel(const ColorCell &c, int axis) { return axis == Blue ? c.blue : axis == Green ? c.green : c.red; }

struct Extent {
    int min[3] = {255, 255, 255}, max[3] = {0, 0, 0};
};
Extent boxExtent(const ColorCell *cells, const ColorBox &box) {
    Extent e;
    for (std::uint32_t i = box.start; i < box.start + box.cells; ++i)
        for (int a = 0; a < 3; ++a) {
            e.min[a] = std::min<int>(e.min[a], channel(cells[i], a));
            e.max[a] = std::max<int>(e.max[a], channel(cells[i], a));
        }
    return e;
}

// Green when its extent is at least the others, else red when at least blue's, else blue.
int splitAxis(const Extent &e, std::int32_t paletteOption) {
    long long xb = e.max[Blue] - e.min[Blue], xg = e.max[Green] - e.min[Green], xr = e.max[Red] - e.min[Red];
    if ((paletteOption & 0xFF) == 1) xr *= 306, xg *= 601, xb *= 117;
    if (xg >= xr && xg >= xb) return Green;
    return xr >= xb ? Red : Blue;
}

// Sorts the box's cells along the axis and cuts after the shortest prefix that reaches half of
// its pixels, keeping at least one cell on each side.
ColorBox splitBox(ColorCell *cells, ColorBox &box, int axis) {
    ColorCell *first = cells + box.start;
    std::sort(first, first + box.cells, [axis](const ColorCell &a, const ColorCell &b) {
        const std::uint32_t ka = std::uint32_t(channel(a, axis)) << 24 | packed(a);
        const std::uint32_t kb = std::uint32_t(channel(b, axis)) << 24 | packed(b);
        return ka < kb;
    });
    std::uint32_t acc = first[0].count, j = 1;
    while (j < box.cells - 1 && acc < box.pixels / 2) acc += first[j++].count;
    ColorBox upper{box.start + j, box.pixels - acc, box.cells - j};
    box.cells = j;
    box.pixels = acc;
    return upper;
}

void sortBoxes(ColorBox *boxes, int count) {
    std::sort(boxes, boxes + count, [](const ColorBox &a, const ColorBox &b) {
        return a.pixels != b.pixels ? a.pixels > b.pixels : a.start < b.start;
    });
}

} // namespace

std::uint16_t colorKey(unsigned blue, unsigned green, unsigned red) {
    const std::uint8_t *q = levels.narrow;
    return std::uint16_t(q[red & 0xFF] << 10 | q[green & 0xFF] << 5 | q[blue & 0xFF]);
}

void initCells(ColorCell *cells) {
    for (std::uint32_t v = 0; v < Colors15; ++v)
        cells[v] = ColorCell{widen5(v & 31), widen5((v >> 5) & 31), widen5((v >> 10) & 31), 0};
}

void sortCellsByCount(ColorCell *cells) {
    std::sort(cells, cells + Colors15, [](const ColorCell &a, const ColorCell &b) {
        return a.count != b.count ? a.count > b.count : packed(a) < packed(b);
    });
}

int cutBoxes(ColorCell *cells, std::uint32_t colourCount, std::uint32_t pixels, std::int32_t paletteOption,
             ColorBox *boxes) {
    int count = 1;
    boxes[0] = ColorBox{0, pixels, colourCount};
    while (count < PaletteSize) {
        ColorBox *box = std::find_if(boxes, boxes + count, [](const ColorBox &b) { return b.cells >= 2; });
        if (box == boxes + count) break;
        const int axis = splitAxis(boxExtent(cells, *box), paletteOption);
        boxes[count++] = splitBox(cells, *box, axis);
        sortBoxes(boxes, count);
    }
    return count;
}

RgbQuad boxColor(const ColorCell *cells, const ColorBox &box, std::int32_t paletteOption) {
    const int mode = (paletteOption >> 8) & 0xFF;
    std::uint8_t out[3];
    if (mode == 1 || mode == 2) {
        std::uint64_t sum[3] = {0, 0, 0}, weight = 0;
        for (std::uint32_t i = box.start; i < box.start + box.cells; ++i) {
            const std::uint64_t w = mode == 2 ? cells[i].count : 1;
            for (int a = 0; a < 3; ++a) sum[a] += w * channel(cells[i], a);
            weight += w;
        }
        for (int a = 0; a < 3; ++a)
            out[a] = std::uint8_t(std::min(255.0, std::floor(double(sum[a]) / double(weight) + 0.5)));
    } else {
        const Extent e = boxExtent(cells, box);
        for (int a = 0; a < 3; ++a) out[a] = std::uint8_t((e.min[a] + e.max[a] + 1) >> 1);
    }
    return RgbQuad{out[Blue], out[Green], out[Red], 0};
}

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
        return Bgr{levels.widen[v & 31], levels.widen[(v >> 5) & 31], levels.widen[(v >> 10) & 31]};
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

void countPixels(const DibHandle *source, ColorCell *cells) {
    const BitmapInfoHeader &h = dibHeader(source);
    for (std::int32_t y = 0; y < h.biHeight; ++y) {
        const std::uint8_t *in = dibRow(source, y);
        for (std::int32_t x = 0; x < h.biWidth; ++x) ++cells[(in[2 * x] | in[2 * x + 1] << 8) & 0x7FFF].count;
    }
}

// Builds the boxes and writes their colours into the palette, remembering each entry's key.
void buildPalette(ColorCell *cells, std::uint32_t colourCount, std::uint32_t pixels, std::int32_t paletteOption,
                  RgbQuad *palette, std::uint16_t *code) {
    ColorBox boxes[PaletteSize];
    const int count = cutBoxes(cells, colourCount, pixels, paletteOption, boxes);
    for (int k = 0; k < count; ++k) {
        palette[k] = boxColor(cells, boxes[k], paletteOption);
        code[colorKey(palette[k].blue, palette[k].green, palette[k].red)] = std::uint16_t(k);
    }
}

} // namespace

bool quantizeMedianCut(DibHandle *destination, const DibHandle *source15, std::uint32_t colourCount,
                       std::int32_t paletteOption, std::int32_t ditherOption) {
    const BitmapInfoHeader &h = dibHeader(source15), &d = dibHeader(destination);
    if (colourCount <= 256 || h.biBitCount != 16 || h.biCompression != BiRgb || d.biBitCount != 8 || d.biCompression != BiRgb ||
        destination->headerBytes < 40 + 4 * PaletteSize || d.biWidth != h.biWidth || d.biHeight != h.biHeight) {
        setError(ErrNoArgument);
        return false;
    }
    const DitherChoice choice = decodeDitherOption(ditherOption);
    Diffusion diffusion;
    if (choice.kernel != 0 && !prepareDiffusion(choice, h.biWidth, h.biHeight, &diffusion)) return false;
    Array<ColorCell> cells = allocArray<ColorCell>(Colors15, false);
    Array<std::uint16_t> code = cells ? allocArray<std::uint16_t>(Colors15, false) : nullptr;
    if (!code) {
        setError(ErrOutOfMemory);
        return false;
    }
    initCells(cells.get());
    std::fill(code.get(), code.get() + Colors15, CodeUnknown);
    countPixels(source15, cells.get());
    sortCellsByCount(cells.get());
    // The colours present are the cells with a count: the first box holds exactly those.
    const auto present = std::uint32_t(
        std::find_if(cells.get(), cells.get() + Colors15, [](const ColorCell &c) { return c.count == 0; }) - cells.get());
    const std::uint32_t pixels = std::uint32_t(h.biWidth) * std::uint32_t(h.biHeight);
    RgbQuad *palette = dibPalette(destination);
    buildPalette(cells.get(), present, pixels, paletteOption, palette, code.get());
    PaletteLookup lookup{palette, code.get()};
    if (choice.kernel == 0) {
        mapWithoutDiffusion(lookup, source15, destination);
    } else {
        Step8 step{lookup, source15, destination};
        diffuse(diffusion, step);
    }
    return true;
}

} // namespace tessel

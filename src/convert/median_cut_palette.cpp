// The median cut's palette: the 15-bit histogram cut into boxes, each box a palette entry.
#include "convert/median_cut.h"

#include <algorithm>
#include <cmath>

namespace tessel {

std::uint8_t widen5(unsigned level) { return std::uint8_t(std::floor(double(level) * 255.0 / 31.0 + 0.5)); }
std::uint8_t narrow5(unsigned channel) { return std::uint8_t(std::floor(double(channel) * 31.0 / 255.0 + 0.5)); }

const LevelTables fiveBitLevels = [] {
    LevelTables t;
    for (unsigned c = 0; c < 256; ++c) t.narrow[c] = narrow5(c);
    for (unsigned c = 0; c < 32; ++c) t.widen[c] = widen5(c);
    return t;
}();

namespace {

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
int splitAxis(const Extent &e, bool weighExtents) {
    long long xb = e.max[Blue] - e.min[Blue], xg = e.max[Green] - e.min[Green], xr = e.max[Red] - e.min[Red];
    if (weighExtents) xr *= 306, xg *= 601, xb *= 117;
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

void initCells(ColorCell *cells) {
    for (std::uint32_t v = 0; v < Colors15; ++v)
        cells[v] = ColorCell{widen5(v & 31), widen5((v >> 5) & 31), widen5((v >> 10) & 31), 0};
}

void sortCellsByCount(ColorCell *cells) {
    std::sort(cells, cells + Colors15, [](const ColorCell &a, const ColorCell &b) {
        return a.count != b.count ? a.count > b.count : packed(a) < packed(b);
    });
}

int cutBoxes(ColorCell *cells, std::uint32_t colourCount, std::uint32_t pixels, bool weighExtents, ColorBox *boxes) {
    int count = 1;
    boxes[0] = ColorBox{0, pixels, colourCount};
    while (count < PaletteSize) {
        ColorBox *box = std::find_if(boxes, boxes + count, [](const ColorBox &b) { return b.cells >= 2; });
        if (box == boxes + count) break;
        const int axis = splitAxis(boxExtent(cells, *box), weighExtents);
        boxes[count++] = splitBox(cells, *box, axis);
        sortBoxes(boxes, count);
    }
    return count;
}

RgbQuad boxColor(const ColorCell *cells, const ColorBox &box, BoxColour colour) {
    std::uint8_t out[3];
    if (colour != BoxColour::Middle) {
        std::uint64_t sum[3] = {0, 0, 0}, weight = 0;
        for (std::uint32_t i = box.start; i < box.start + box.cells; ++i) {
            const std::uint64_t w = colour == BoxColour::MeanByPixels ? cells[i].count : 1;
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

void countPixels(const DibHandle *source, ColorCell *cells) {
    const BitmapInfoHeader &h = dibHeader(source);
    for (std::int32_t y = 0; y < h.biHeight; ++y) {
        const std::uint8_t *in = dibRow(source, y);
        for (std::int32_t x = 0; x < h.biWidth; ++x) ++cells[(in[2 * x] | in[2 * x + 1] << 8) & 0x7FFF].count;
    }
}

// Builds the boxes and writes their colours into the palette, remembering each entry's key.
void writeBoxes(ColorCell *cells, std::uint32_t colourCount, std::uint32_t pixels, PaletteChoice choice,
                RgbQuad *palette, std::uint16_t *code) {
    ColorBox boxes[PaletteSize];
    const int count = cutBoxes(cells, colourCount, pixels, choice.weighExtents, boxes);
    for (int k = 0; k < count; ++k) {
        palette[k] = boxColor(cells, boxes[k], choice.colour);
        code[colorKey(palette[k].blue, palette[k].green, palette[k].red)] = std::uint16_t(k);
    }
}

} // namespace

void buildMedianCutPalette(const DibHandle *source15, PaletteChoice choice, ColorCell *cells, RgbQuad *palette,
                           std::uint16_t *code) {
    initCells(cells);
    std::fill(code, code + Colors15, CodeUnknown);
    countPixels(source15, cells);
    sortCellsByCount(cells);
    // The colours present are the cells with a count: the first box holds exactly those.
    const auto present =
        std::uint32_t(std::find_if(cells, cells + Colors15, [](const ColorCell &c) { return c.count == 0; }) - cells);
    const BitmapInfoHeader &h = dibHeader(source15);
    const std::uint32_t pixels = std::uint32_t(h.biWidth) * std::uint32_t(h.biHeight);
    writeBoxes(cells, present, pixels, choice, palette, code);
}

} // namespace tessel

#include "hostapi/script_records.h"

#include <cstring>

#include "core/colour.h"

namespace tessel {

BitmapInfoHeader headerFromInts(const std::int32_t in[HeaderElements]) {
    return {40,
            in[HWidth],
            in[HHeight],
            1,
            std::uint16_t(in[HBitCount]),
            std::uint32_t(in[HCompression]),
            std::uint32_t(in[HSizeImage]),
            in[HXRes],
            in[HYRes],
            std::uint32_t(in[HClrUsed]),
            std::uint32_t(in[HClrImportant])};
}

void headerToInts(const BitmapInfoHeader &h, std::int32_t out[HeaderElements]) {
    out[HWidth] = h.biWidth;
    out[HHeight] = h.biHeight;
    out[HBitCount] = h.biBitCount;
    out[HCompression] = std::int32_t(h.biCompression);
    out[HSizeImage] = std::int32_t(h.biSizeImage);
    out[HXRes] = h.biXPelsPerMeter;
    out[HYRes] = h.biYPelsPerMeter;
    out[HClrUsed] = std::int32_t(h.biClrUsed);
    out[HClrImportant] = std::int32_t(h.biClrImportant);
}

void pngHeaderToInts(const BitmapInfoHeader &h, std::int32_t out[HeaderElements]) {
    headerToInts(h, out);
    out[HCompression] = out[HSizeImage] = out[HClrImportant] = 0;
}

void paletteFromScript(const void *colours, std::int32_t count, RgbQuad *out) {
    const auto *in = static_cast<const std::uint8_t *>(colours);
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t colour;
        std::memcpy(&colour, in + 4 * std::size_t(i), 4);
        out[i] = toRgbQuad(toBgr(ScriptColour{colour}));
    }
}

void paletteToScript(const std::uint8_t *quads, std::int32_t count, void *colours) {
    auto *out = static_cast<std::uint8_t *>(colours);
    for (std::int32_t i = 0; i < count; ++i, quads += 4) {
        const std::uint32_t colour = toScriptColour(BgrPixel{quads[0], quads[1], quads[2]}).value;
        std::memcpy(out + 4 * std::size_t(i), &colour, 4);
    }
}

std::uint32_t colourRefFromScript(std::int32_t colour) {
    return toColourRef(ScriptColour{std::uint32_t(colour)}).value;
}
std::int32_t scriptFromColourRef(std::uint32_t colour) { return std::int32_t(toScriptColour(ColourRef{colour}).value); }
BgrPixel pixelFromScript(std::int32_t colour) { return toBgr(ScriptColour{std::uint32_t(colour)}); }

void gifInfoToInts(const GifInfo &info, std::int32_t out[GifInfoElements]) {
    out[0] = std::int32_t(info.flags);
    out[1] = info.transparent;
    out[2] = info.background;
    out[3] = info.screenWidth;
    out[4] = info.screenHeight;
    out[5] = info.left;
    out[6] = info.top;
    out[7] = info.dictionarySize;
    out[8] = info.minColourBits;
}

GifInfo gifInfoFromInts(const std::int32_t in[GifInfoElements]) {
    GifInfo info;
    info.flags = std::uint32_t(in[0]);
    info.transparent = in[1];
    info.background = in[2];
    info.screenWidth = std::uint16_t(in[3]);
    info.screenHeight = std::uint16_t(in[4]);
    info.left = std::uint16_t(in[5]);
    info.top = std::uint16_t(in[6]);
    info.dictionarySize = in[7];
    info.minColourBits = in[8];
    return info;
}

GifInfo gifRequestFromInts(const std::int32_t in[GifInfoElements]) {
    GifInfo info;
    info.flags = std::uint32_t(in[0]);
    info.minColourBits = in[8];
    return info;
}

PaletteChoice decodePaletteOption(std::int32_t option) {
    const std::int32_t colour = option & 0xFF00;
    return {(option & 0xFF) == PaletteWeighExtents, colour == PaletteMeanOfCells    ? BoxColour::MeanOfCells
                                                    : colour == PaletteMeanByPixels ? BoxColour::MeanByPixels
                                                                                    : BoxColour::Middle};
}

DitherChoice decodeDitherOption(std::int32_t option) {
    if (option == DitherNone) return DitherChoice{0, SinglePass};
    const std::int32_t kernel = option & 0xFF, passes = option & ~0xFF;
    const int mode = passes == 0                        ? SinglePass
                     : passes == DitherBlendAfterClamp  ? BlendAfterClamp
                     : passes == DitherBlendBeforeClamp ? BlendBeforeClamp
                                                        : -1;
    if (kernel >= DitherSimple && kernel <= DitherJarvisJudiceNinke && mode >= 0) return DitherChoice{kernel, mode};
    return DitherChoice{DitherFloydSteinberg, SinglePass};
}

PngInfo pngInfoFromInts(const std::int32_t in[PngInfoElements]) {
    return {std::uint32_t(in[0]), in[1] & 0xFFFF, in[2], std::uint32_t(in[3]), in[4], in[5]};
}

void pngInfoToInts(const PngInfo &info, std::int32_t out[PngInfoElements]) {
    out[0] = std::int32_t(info.flags);
    out[1] = 0;
    out[2] = info.filter;
    out[3] = std::int32_t(info.gamma);
    out[4] = info.transparent;
    out[5] = info.background;
}

} // namespace tessel

/*
 * Translates between the integer arrays, colour words and option words a script holds and the
 * typed header, palette, GIF, PNG, palette-choice and dither records the library uses. Every
 * function is stateless and works only on the arrays it is given. On the way in, a value whose
 * flag bit is clear is not read; on the way out, it is written as 0. Each colour slot carries a
 * colour or an index, chosen by a pair of flag bits.
 */
#include "hostapi/script_records.h"

#include <algorithm>
#include <cstring>

#include "core/colour.h"

namespace tessel {

BitmapInfoHeader headerFromInts(const std::int32_t in[HeaderElements]) {
    // biSize is fixed at 40 and biPlanes at 1; the unsigned fields take the integer's bits as they
    // stand, so -1 becomes 0xFFFFFFFF, and biBitCount keeps only the low 16 bits, so 65544 becomes
    // 8.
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
    // The unsigned fields come back as the same bits, so a round trip through headerFromInts
    // returns the array unchanged except for a bit count outside 0 to 65535.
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
    // These three are cleared after the shared conversion, so the query never reports them.
    out[HCompression] = out[HSizeImage] = out[HClrImportant] = 0;
}

void paletteFromScript(const void *colours, std::int32_t count, RgbQuad *out) {
    const auto *in = static_cast<const std::uint8_t *>(colours);
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t colour;
        // Entry i starts at byte 4*i; a count of 0 or less copies nothing and leaves out
        // untouched.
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

ColourRef colourRefFromScript(std::int32_t colour) { return toColourRef(ScriptColour{std::uint32_t(colour)}); }
std::int32_t scriptFromColourRef(std::uint32_t colour) { return std::int32_t(toScriptColour(ColourRef{colour}).value); }
BgrPixel pixelFromScript(std::int32_t colour) { return toBgr(ScriptColour{std::uint32_t(colour)}); }

namespace {

bool has(std::int32_t flags, std::uint32_t flag) { return (std::uint32_t(flags) & flag) != 0; }
std::uint32_t bitIf(bool on, std::uint32_t flag) { return on ? flag : 0u; }

// A colour of an info array: none unless the flag `given` is set; then the value is the index
// the export's rule makes of it where the flag `isIndex` is set, else a colour.
ColourOrIndex colourOrIndex(std::int32_t flags, std::uint32_t given, std::uint32_t isIndex, std::int32_t value,
                            std::uint32_t index) {
    // The index flag counts only when the given flag is set too; index is worked out by the
    // caller, so each format applies its own rule to the same value.
    if (!has(flags, given)) return {};
    return has(flags, isIndex) ? byIndex(index) : byColour(pixelFromScript(value));
}

// The flag bits saying how a colour is given, and its value as the array holds it.
std::uint32_t colourFlags(const ColourOrIndex &c, std::uint32_t given, std::uint32_t isIndex) {
    // Index sets both bits and Colour only the given bit, the same pairs colourOrIndex reads, so a
    // record written out reads back with the same kind.
    return c.kind == ColourOrIndex::None ? 0u : c.kind == ColourOrIndex::Index ? given | isIndex : given;
}
std::int32_t colourValue(const ColourOrIndex &c) {
    return c.kind == ColourOrIndex::Colour  ? std::int32_t(toScriptColour(c.colour).value)
           : c.kind == ColourOrIndex::Index ? std::int32_t(c.index)
                                            : 0;
}

} // namespace

void gifInfoToInts(const GifInfo &info, std::int32_t out[GifInfoElements]) {
    out[0] = std::int32_t(bitIf(info.placed, GifPlaced) | bitIf(info.interlaced, GifInterlaced) |
                          colourFlags(info.transparent, GifTransparent, GifTransparentIndex) |
                          colourFlags(info.background, GifBackground, GifBackgroundIndex));
    out[1] = colourValue(info.transparent);
    out[2] = colourValue(info.background);
    out[3] = info.screenWidth;
    out[4] = info.screenHeight;
    out[5] = info.left;
    out[6] = info.top;
    // The dictionary size and minimum colour bits are always reported as 0.
    out[7] = out[8] = 0;
}

GifWriteOptions gifInfoFromInts(const std::int32_t in[GifInfoElements]) {
    const std::int32_t flags = in[0];
    // Out-of-range indices are pinned: 300 becomes 255 and -5 becomes 0.
    auto index = [](std::int32_t v) { return std::uint32_t(std::clamp(v, 0, 255)); };
    GifWriteOptions o;
    // Each dimension keeps only its low 16 bits, so 70000 becomes 4464.
    o.image.screenWidth = std::uint16_t(in[3]);
    o.image.screenHeight = std::uint16_t(in[4]);
    o.image.left = std::uint16_t(in[5]);
    o.image.top = std::uint16_t(in[6]);
    o.image.placed = has(flags, GifPlaced);
    o.image.interlaced = has(flags, GifInterlaced);
    o.image.transparent = colourOrIndex(flags, GifTransparent, GifTransparentIndex, in[1], index(in[1]));
    o.image.background = colourOrIndex(flags, GifBackground, GifBackgroundIndex, in[2], index(in[2]));
    // With the flag clear, dictionarySize keeps the value GifWriteOptions starts with.
    if (has(flags, GifDictionaryGiven)) o.dictionarySize = in[7];
    o.compress = !has(flags, GifNoCompression);
    o.minColourBits = has(flags, GifMinColourBits) ? in[8] : 0;
    return o;
}

GifReadRequest gifRequestFromInts(const std::int32_t in[GifInfoElements]) {
    // Element 8 is read only with GifMinColourBits set; otherwise 0 is passed.
    return {has(in[0], GifBackgroundIndex), has(in[0], GifTransparentIndex), has(in[0], GifMinColourBits) ? in[8] : 0};
}

PaletteChoice decodePaletteOption(std::int32_t option) {
    // Only bits 0-15 count, so 0x10201 decodes like 0x0201; the low byte must equal
    // PaletteWeighExtents exactly.
    const std::int32_t colour = option & 0xFF00;
    return {(option & 0xFF) == PaletteWeighExtents, colour == PaletteMeanOfCells    ? BoxColour::MeanOfCells
                                                    : colour == PaletteMeanByPixels ? BoxColour::MeanByPixels
                                                                                    : BoxColour::Middle};
}

DitherChoice decodeDitherOption(std::int32_t option) {
    // DitherNone is matched against the whole word before any masking, and gives kernel 0.
    if (option == DitherNone) return DitherChoice{0, SinglePass};
    // Everything above the low byte counts as the pass mode, so 0x10101 has passes 0x10100,
    // matches no mode and falls back to the default below.
    const std::int32_t kernel = option & 0xFF, passes = option & ~0xFF;
    const int mode = passes == 0                        ? SinglePass
                     : passes == DitherBlendAfterClamp  ? BlendAfterClamp
                     : passes == DitherBlendBeforeClamp ? BlendBeforeClamp
                                                        : -1;
    if (kernel >= DitherSimple && kernel <= DitherJarvisJudiceNinke && mode >= 0) return DitherChoice{kernel, mode};
    // Reached for a kernel outside DitherSimple to DitherJarvisJudiceNinke or an unknown pass
    // mode.
    return DitherChoice{DitherFloydSteinberg, SinglePass};
}

PngWriteOptions pngInfoFromInts(const std::int32_t in[PngInfoElements]) {
    const std::int32_t flags = in[0];
    PngWriteOptions o;
    // Only the low 16 bits are kept, so 0x10009 gives level 9.
    if (has(flags, PngCompressionLevel)) o.compressionLevel = in[1] & 0xFFFF;
    if (has(flags, PngFilter)) o.filter = in[2];
    if (has(flags, PngGamma)) o.gamma = std::uint32_t(in[3]);
    // The transparent index is the whole value as unsigned, so -1 gives 0xFFFFFFFF, while the
    // background index keeps the low byte, so 0x1FF gives 255.
    o.transparent = colourOrIndex(flags, PngTransparent, PngTransparentIndex, in[4], std::uint32_t(in[4]));
    o.background = colourOrIndex(flags, PngBackground, PngBackgroundIndex, in[5], std::uint32_t(in[5]) & 255);
    o.comment = !has(flags, PngComment)            ? PngText::None
                : has(flags, PngCommentCompressed) ? PngText::Compressed
                                                   : PngText::Plain;
    o.interlaced = has(flags, PngInterlaced);
    o.timeStamp = has(flags, PngTime);
    return o;
}

PngInfoRequest pngRequestFromInt(std::int32_t flags) {
    return {has(flags, PngFilter),      has(flags, PngGamma),           has(flags, PngBackground),
            has(flags, PngTransparent), has(flags, PngBackgroundIndex), has(flags, PngTransparentIndex)};
}

void pngInfoToInts(const PngInfo &info, std::int32_t out[PngInfoElements]) {
    out[0] = std::int32_t(bitIf(info.interlaced, PngInterlaced) | bitIf(info.filter.has_value(), PngFilter) |
                          bitIf(info.gamma.has_value(), PngGamma) |
                          colourFlags(info.transparent, PngTransparent, PngTransparentIndex) |
                          colourFlags(info.background, PngBackground, PngBackgroundIndex));
    // The compression level is never reported; an absent filter or gamma is written as 0 with its
    // flag bit clear.
    out[1] = 0;
    out[2] = info.filter.value_or(0);
    out[3] = std::int32_t(info.gamma.value_or(0));
    out[4] = colourValue(info.transparent);
    out[5] = colourValue(info.background);
}

} // namespace tessel

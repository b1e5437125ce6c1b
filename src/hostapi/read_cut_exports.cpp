// Inspection and cut: header, raw data, palette, single pixels, rectangles.
#include <algorithm>
#include <cstring>

#include "dib/cut.h"
#include "dib/dib_read.h"
#include "dib/pixel.h"
#include "hostapi/export.h"
#include "hostapi/script_records.h"

using namespace tessel;

namespace {

constexpr std::int32_t PaletteElements = 256;

// Makes v an integer array of at least n elements, resizing only when its storage is too small.
bool ensureInts(HostCallInfo *call, VarArg &v, std::int32_t n) { return isIntVariable(v, n) || resizeInts(call, v, n); }

// The script's nine-integer view of the header.
bool storeHeader(HostCallInfo *call, VarArg &v, const DibHandle *dib) {
    if (!dib) return fail(ErrNoImage);
    if (!ensureInts(call, v, HeaderElements)) return false;
    std::int32_t values[HeaderElements];
    headerToInts(dibHeader(dib), values);
    writeInts(v, values, HeaderElements);
    return true;
}

// ts_GetDIB after its fetches: header array, palette array (the header part after the first
// 40 bytes, four bytes an entry, masks included) and the raw pixel bytes.
std::int32_t getDib(HostCallInfo *call, const DibHandle *dib, VarArg &header, VarArg &palette, VarArg &pixels) {
    markInt(header);
    if (!dib) return exportResult(fail(ErrNoImage));
    std::uint32_t headerLength = 0, pixelLength = 0;
    copyDibData(dib, nullptr, &headerLength, nullptr, &pixelLength); // records ErrBufferTooSmall
    const std::int32_t entries = std::int32_t((headerLength - 40) / 4);
    Buffer scratch = allocBuffer(headerLength);
    if (!scratch) return exportResult(fail(ErrOutOfMemory));
    if (!preparePalette(call, palette, entries, EmptyPalette::OneElement) ||
        !resizeBytes(call, pixels, std::int32_t(pixelLength), Resize::Always))
        return -1;
    if (!copyDibData(dib, scratch.get(), &headerLength, pixels.value, &pixelLength)) return -1;
    if (!storeHeader(call, header, dib)) return -1;
    paletteToScript(scratch.get() + 40, entries, palette.value);
    if (call->resultValue) *call->resultValue = entries;
    return -std::int32_t(pixelLength);
}

// Stores a value into a variable without touching its type word.
bool storeRaw(HostCallInfo *call, VarArg &v, std::int32_t value) {
    if (!resizeBytes(call, v, 4)) return false;
    std::memcpy(v.value, &value, sizeof value);
    return true;
}

} // namespace

TS_EXPORT_FUNCTION(ts_HeadDIB) {
    auto [e, dib, header] = readArgs<ImageArg, IntOutArg>(call);
    if (e) return e;
    return exportResult(storeHeader(call, header, dib));
}

TS_EXPORT_FUNCTION(ts_GetDIB) {
    auto [e, dib, header, palette, pixels] = readArgs<ImageArg, VariableArg, VariableArg, VariableArg>(call);
    if (e) return e;
    return getDib(call, dib, header, palette, pixels);
}

TS_EXPORT_FUNCTION(ts_PaletteDIB) {
    auto [e, dib, palette] = readArgs<ImageArg, VariableArg>(call);
    if (e) return e;
    RgbQuad table[PaletteElements];
    const std::int32_t count = std::int32_t(readPalette(dib, table, PaletteElements));
    if (!preparePalette(call, palette, count, EmptyPalette::OneElement)) return 0;
    paletteToScript(reinterpret_cast<const std::uint8_t *>(table), count, palette.value);
    return -count;
}

TS_EXPORT_FUNCTION(ts_PixelDIB) {
    auto [e, dib, x, y, result] = readArgs<ImageArg, IntArg<>, IntArg<>, VariableArg>(call);
    if (e) return e;
    const std::int32_t colour = readPixel(dib, x, y);
    const std::int32_t script = colour == -1 ? -1 : scriptFromColourRef(std::uint32_t(colour));
    if (!storeRaw(call, result, script)) return -1;
    return colour == -1 ? -1 : 0;
}

TS_EXPORT_FUNCTION(ts_CutDIB) {
    return imageExport<cutDib, ImageArg, IntArg<>, IntArg<>, IntArg<>, IntArg<>, IntOutArg>(call);
}

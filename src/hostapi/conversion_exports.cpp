// Pixel-format conversion: 24, 16 and 8 bits, and the colour count.
#include "convert/color_count.h"
#include "convert/to16bit.h"
#include "convert/to24bit.h"
#include "convert/to8bit.h"
#include "hostapi/export.h"

using namespace tessel;

namespace {

// Masks count only when all three are given (non-zero); otherwise the 5-5-5 layout.
struct MaskArgs {
    BitMasks masks;
    const BitMasks *given() const { return masks.red && masks.green && masks.blue ? &masks : nullptr; }
};

MaskArgs fetchMasks(HostCallInfo *call) {
    MaskArgs m;
    m.masks.red = std::uint32_t(fetchIntOr(call, 0));
    m.masks.green = std::uint32_t(fetchIntOr(call, 0));
    m.masks.blue = std::uint32_t(fetchIntOr(call, 0));
    return m;
}

} // namespace

TS_EXPORT_FUNCTION(ts_DIBto24Bit) { return callExport<convertTo24Bit, ImageArg>(call); }

// The count is the script's result (0 when it could not be made); never -1.
TS_EXPORT_FUNCTION(ts_ColorDIB) {
    DibHandle *dib = fetchImage(call);
    if (std::int32_t e = hostError(call)) return e;
    return -std::int32_t(countColors(dib));
}

TS_EXPORT_FUNCTION(ts_DIBto16Bit) {
    DibHandle *dib = fetchImage(call);
    MaskArgs m = fetchMasks(call);
    if (std::int32_t e = hostError(call)) return e;
    return exportResult(convertTo16Bit(dib, m.given()));
}

TS_EXPORT_FUNCTION(ts_DIBto16BitEx) {
    DibHandle *dib = fetchImage(call);
    std::int32_t ditherOption = fetchIntOr(call, 0);
    MaskArgs m = fetchMasks(call);
    if (std::int32_t e = hostError(call)) return e;
    return exportResult(convertTo16BitDithered(dib, m.given(), decodeDitherOption(ditherOption)));
}

TS_EXPORT_FUNCTION(ts_DIBto8Bit) {
    DibHandle *dib = fetchImage(call);
    const std::int32_t paletteOption = fetchIntOr(call, 0), ditherOption = fetchIntOr(call, 0);
    if (std::int32_t e = hostError(call)) return e;
    return exportResult(convertTo8Bit(dib, decodePaletteOption(paletteOption), decodeDitherOption(ditherOption)));
}

// Pixel-format conversion: 24, 16 and 8 bits, and the colour count.
#include "convert/color_count.h"
#include "convert/to16bit.h"
#include "convert/to24bit.h"
#include "convert/to8bit.h"
#include "hostapi/export.h"
#include "hostapi/script_records.h"

using namespace tessel;

namespace {

// Red, green and blue masks. They count only when all three are given (non-zero); otherwise
// the 5-5-5 layout.
struct MaskArgs {
    BitMasks masks;
    const BitMasks *given() const { return masks.red && masks.green && masks.blue ? &masks : nullptr; }
};
struct MasksArg {
    using Value = MaskArgs;
    static Value read(ArgReader &r) {
        MaskArgs m;
        m.masks.red = std::uint32_t(IntArg<>::read(r));
        m.masks.green = std::uint32_t(IntArg<>::read(r));
        m.masks.blue = std::uint32_t(IntArg<>::read(r));
        return m;
    }
};

// The option words, decoded as they are read.
struct DitherArg {
    using Value = DitherChoice;
    static Value read(ArgReader &r) { return decodeDitherOption(IntArg<>::read(r)); }
};
struct PaletteArg {
    using Value = PaletteChoice;
    static Value read(ArgReader &r) { return decodePaletteOption(IntArg<>::read(r)); }
};

bool to16Bit(DibHandle *dib, const MaskArgs &m) { return convertTo16Bit(dib, m.given()); }
bool to16BitDithered(DibHandle *dib, DitherChoice dither, const MaskArgs &m) {
    return convertTo16BitDithered(dib, m.given(), dither);
}

} // namespace

TS_EXPORT_FUNCTION(ts_DIBto24Bit) { return callExport<convertTo24Bit, ImageArg>(call); }
TS_EXPORT_FUNCTION(ts_DIBto16Bit) { return callExport<to16Bit, ImageArg, MasksArg>(call); }
TS_EXPORT_FUNCTION(ts_DIBto16BitEx) { return callExport<to16BitDithered, ImageArg, DitherArg, MasksArg>(call); }
TS_EXPORT_FUNCTION(ts_DIBto8Bit) { return callExport<convertTo8Bit, ImageArg, PaletteArg, DitherArg>(call); }

// The count is the script's result (0 when it could not be made); never -1.
TS_EXPORT_FUNCTION(ts_ColorDIB) {
    auto [e, dib] = readArgs<ImageArg>(call);
    if (e) return e;
    return -std::int32_t(countColors(dib));
}

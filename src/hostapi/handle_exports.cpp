// Handles: create, copy, delete.
#include <cstring>

#include "hostapi/export.h"
#include "hostapi/script_records.h"

using namespace tessel;

namespace {

// Builds the BITMAPINFOHEADER + colour table a script describes with its header and palette
// arrays; null with ErrOutOfMemory.
Buffer scratchHeader(const std::int32_t *h, const VarArg &palette, std::int32_t entries) {
    Buffer scratch = allocBuffer(40 + 4 * std::size_t(entries));
    if (!scratch) return fail(ErrOutOfMemory);
    const BitmapInfoHeader bih = headerFromInts(h);
    std::memcpy(scratch.get(), &bih, sizeof bih);
    paletteFromScript(palette.value, entries, reinterpret_cast<RgbQuad *>(scratch.get() + 40));
    return scratch;
}

} // namespace

// The second argument is the palette array only for a header of up to 8 bits (it is read and
// ignored otherwise), so the arguments are read one by one rather than as one list of kinds.
TS_EXPORT_FUNCTION(ts_CreateDIB) {
    ArgReader r{call};
    const VarArg header = readArg<IntArrayArg<>>(r);
    std::int32_t h[HeaderElements];
    readInts(header, h, HeaderElements);
    const bool paletted = h[HBitCount] <= 8;
    VarArg palette;
    if (paletted)
        palette = readArg<IntArrayArg<>>(r);
    else
        readArg<IntArg<>>(r);
    const VarArg source = readArg<VariableArg>(r);
    VarArg result = readArg<IntOutArg>(r);
    if (std::int32_t e = r.finish()) return e;
    const std::int32_t entries = paletted ? intCapacity(palette) : 0;
    Buffer scratch = scratchHeader(h, palette, entries);
    if (!scratch) return storeHandle(call, result, nullptr);
    std::size_t sourceBytes = source.var ? std::size_t(std::max(source.var->size, 0)) : 0;
    return storeHandle(call, result,
                       createDib(scratch.get(), source.value, 40 + 4 * std::size_t(entries), sourceBytes));
}

TS_EXPORT_FUNCTION(ts_CopyDIB) { return imageExport<copyDib, ImageArg, IntOutArg>(call); }

// The variable that held the handle holds 0 once its image is gone.
TS_EXPORT_FUNCTION(ts_DeleteDIB) {
    auto [e, handle] = readArgs<VariableArg>(call);
    if (e) return e;
    std::int32_t value = 0;
    if (isIntVariable(handle, 1)) readInts(handle, &value, 1);
    DibPtr dib = releaseHandle(value);
    if (!dib) return exportResult(fail(ErrNoImage));
    freeDib(dib.release());
    storeInt(call, handle, 0);
    return 0;
}

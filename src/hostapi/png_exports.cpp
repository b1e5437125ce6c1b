// PNG files.
#include <algorithm>
#include <cstring>

#include "codecs/png.h"
#include "hostapi/load_export.h"
#include "hostapi/script_records.h"

using namespace tessel;

namespace {

// A file name copied as soon as it is fetched, before another fetch can reuse the host's string
// storage; null when the host gave none. The reading stops with -1 (ErrOutOfMemory) when the
// copy cannot be made.
struct CopiedString {
    Buffer bytes;
    const char *get() const { return reinterpret_cast<const char *>(bytes.get()); }
};
struct CopiedStringArg {
    using Value = CopiedString;
    static Value read(ArgReader &r) {
        CopiedString copy;
        const char *fetched = fetchString(r.call);
        if (!fetched) return copy;
        const std::size_t bytes = std::strlen(fetched) + 1;
        if (!(copy.bytes = allocBuffer(bytes))) {
            r.stopped = exportResult(fail(ErrOutOfMemory));
            return copy;
        }
        std::memcpy(copy.bytes.get(), fetched, bytes);
        return copy;
    }
};

// The scratch header the query fills: 40 bytes and a colour table of up to 256 entries.
constexpr std::size_t InfoHeaderBytes = 40 + 256 * 4;

// Stores the colour table into the palette variable in the script's 0x00RRGGBB form.
bool storePalette(HostCallInfo *call, VarArg &palette, const std::uint8_t *quads, std::int32_t entries) {
    if (!preparePalette(call, palette, entries, EmptyPalette::MarkOnly)) return false;
    paletteToScript(quads, entries, palette.value);
    return true;
}

// ts_InfoPNG after its fetches. Info and header variables are written up to their own length:
// what does not fit is dropped.
std::int32_t queryPng(HostCallInfo *call, const char *fileName, VarArg &info, VarArg &header, VarArg &palette) {
    markInt(info);
    markInt(header);
    std::int32_t request = 0;
    readInts(info, &request, 1);
    Buffer scratch = allocBuffer(InfoHeaderBytes);
    if (!scratch) return exportResult(fail(ErrOutOfMemory));
    PngInfo record;
    if (!readPngInfo(fileName, pngRequestFromInt(request), &record, scratch.get(), InfoHeaderBytes)) return -1;
    std::int32_t infoInts[PngInfoElements];
    pngInfoToInts(record, infoInts);
    writeInts(info, infoInts, std::min(PngInfoElements, intCapacity(info)));
    BitmapInfoHeader h;
    std::memcpy(&h, scratch.get(), sizeof h);
    std::int32_t headerInts[HeaderElements];
    pngHeaderToInts(h, headerInts);
    writeInts(header, headerInts, std::min(HeaderElements, intCapacity(header)));
    if (!storePalette(call, palette, scratch.get() + 40, std::int32_t(h.biClrUsed))) return 0;
    if (call->resultValue) *call->resultValue = std::int32_t(h.biClrUsed);
    return 0;
}

} // namespace

TS_EXPORT_FUNCTION(ts_PNGtoDIB) { return loadFileExport<readPng>(call); }
TS_EXPORT_FUNCTION(ts_PNGAtoDIB) { return loadFileExport<readPngAlpha>(call); }

TS_EXPORT_FUNCTION(ts_DIBtoPNG) { return callExport<writePng, StringArg, ImageArg, IntArg<>>(call); }

TS_EXPORT_FUNCTION(ts_DIBtoPNGex) {
    auto [e, fileName, dib, options, comment] =
        readArgs<CopiedStringArg, ImageArg, IntArrayArg<>, OptionalStringArg>(call);
    if (e) return e;
    std::int32_t o[PngInfoElements];
    readInts(options, o, PngInfoElements);
    return exportResult(writePngEx(fileName.get(), dib, pngInfoFromInts(o), comment));
}

// Every fetch is checked as soon as it is made.
TS_EXPORT_FUNCTION(ts_InfoPNG) {
    auto [e, fileName, info, header, palette] =
        readArgs<Checked<StringArg>, Checked<VariableArg>, Checked<VariableArg>, Checked<VariableArg>>(call);
    if (e) return e;
    return queryPng(call, fileName, info, header, palette);
}

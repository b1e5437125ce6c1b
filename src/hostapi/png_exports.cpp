// PNG files.
#include <algorithm>
#include <cstring>

#include "codecs/png.h"
#include "hostapi/load_export.h"
#include "hostapi/script_records.h"

using namespace tessel;

TS_EXPORT_FUNCTION(ts_PNGtoDIB) { return loadFileExport(call, readPng); }

TS_EXPORT_FUNCTION(ts_DIBtoPNG) { return callExport<writePng, StringArg, ImageArg, IntArg<>>(call); }

// The file name is copied before the other fetches: the host may reuse its string storage.
TS_EXPORT_FUNCTION(ts_DIBtoPNGex) {
    const char *fetched = fetchString(call);
    Buffer fileName;
    if (fetched) {
        fileName = allocBuffer(std::strlen(fetched) + 1);
        if (!fileName) {
            setError(ErrOutOfMemory);
            return -1;
        }
        std::memcpy(fileName.get(), fetched, std::strlen(fetched) + 1);
    }
    const DibHandle *dib = fetchImage(call);
    VarArg optionsVar = fetchVar(call);
    if (std::int32_t e = hostError(call)) return e;
    if (!optionsVar.var || optionsVar.var->type != HOST_TYPE_INT) return HostWrongType;
    char *comment = fetchStringOr(call);
    if (std::int32_t e = hostError(call)) return e;
    std::int32_t o[PngInfoElements];
    readInts(optionsVar, o, PngInfoElements);
    return exportResult(writePngEx(reinterpret_cast<const char *>(fileName.get()), dib, pngInfoFromInts(o), comment));
}

TS_EXPORT_FUNCTION(ts_PNGAtoDIB) { return loadFileExport(call, readPngAlpha); }

namespace {

// The scratch header the query fills: 40 bytes and a colour table of up to 256 entries.
constexpr std::size_t InfoHeaderBytes = 40 + 256 * 4;

// Stores the colour table into the palette variable in the script's 0x00RRGGBB form. Above 16
// entries the host is always asked to resize it; a shorter table grows it only when it holds
// fewer entries than the table (never writing past its end).
bool storePalette(HostCallInfo *call, VarArg &palette, const std::uint8_t *quads, std::int32_t entries) {
    if (entries > 16 || intCapacity(palette) < entries) {
        if (!resizeInts(call, palette, entries, entries > 16 ? Resize::Always : Resize::WhenShort)) return false;
    } else if (palette.var) {
        palette.var->type = HOST_TYPE_INT;
        palette.var->count = entries;
        palette.var->count2 = 0;
    }
    paletteToScript(quads, entries, palette.value);
    return true;
}

} // namespace

// Info and header variables are written up to their own length: what does not fit is dropped.
TS_EXPORT_FUNCTION(ts_InfoPNG) {
    const char *fileName = fetchString(call);
    if (std::int32_t e = hostError(call)) return e;
    VarArg info = fetchVar(call);
    if (std::int32_t e = hostError(call)) return e;
    VarArg header = fetchVar(call);
    if (std::int32_t e = hostError(call)) return e;
    VarArg palette = fetchVar(call);
    if (std::int32_t e = hostError(call)) return e;
    markInt(info);
    markInt(header);
    std::int32_t request = 0;
    readInts(info, &request, 1);
    Buffer scratch = allocBuffer(InfoHeaderBytes);
    if (!scratch) {
        setError(ErrOutOfMemory);
        return -1;
    }
    PngInfo record;
    record.flags = std::uint32_t(request);
    if (!readPngInfo(fileName, &record, scratch.get(), InfoHeaderBytes)) return -1;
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

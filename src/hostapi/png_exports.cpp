// PNG files.
#include "codecs/png.h"
#include "hostapi/load_export.h"

using namespace tessel;

TS_EXPORT_FUNCTION(ts_PNGtoDIB) { return loadFileExport(call, readPng); }

TS_EXPORT_FUNCTION(ts_DIBtoPNG) {
    const char *fileName = fetchString(call);
    const DibHandle *dib = fetchImage(call);
    std::int32_t interlaced = fetchIntOr(call, 0);
    if (std::int32_t e = hostError(call)) return e;
    return exportResult(writePng(fileName, dib, interlaced));
}

// JPEG files.
#include "codecs/jpeg.h"
#include "hostapi/load_export.h"

using namespace tessel;

TS_EXPORT_FUNCTION(ts_JPGtoDIB) { return loadFileExport(call, readJpeg); }

TS_EXPORT_FUNCTION(ts_DIBtoJPG) {
    const char *fileName = fetchString(call);
    const DibHandle *dib = fetchImage(call);
    std::int32_t quality = fetchIntOr(call, 100);
    std::int32_t progressive = fetchIntOr(call, 0);
    if (std::int32_t e = hostError(call)) return e;
    return exportResult(writeJpeg(fileName, dib, quality, progressive));
}

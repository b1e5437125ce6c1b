// BMP files: load and save.
#include "codecs/bmp.h"
#include "hostapi/load_export.h"

using namespace tessel;

TS_EXPORT_FUNCTION(ts_BMPtoDIB) { return loadFileExport(call, readBmp); }

TS_EXPORT_FUNCTION(ts_DIBtoBMP) {
    const char *fileName = fetchString(call);
    const DibHandle *dib = fetchImage(call);
    if (std::int32_t e = hostError(call)) return e;
    return exportResult(writeBmp(dib, fileName));
}

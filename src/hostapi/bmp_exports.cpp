// BMP files: load and save.
#include "codecs/bmp.h"
#include "hostapi/export.h"

using namespace tessel;

TS_EXPORT_FUNCTION(ts_BMPtoDIB) {
    const char *fileName = fetchString(call);
    VarArg result = fetchVar(call);
    if (std::int32_t e = hostError(call)) return e;
    markInt(result);
    return storeHandle(call, result, readBmp(fileName));
}

TS_EXPORT_FUNCTION(ts_DIBtoBMP) {
    const char *fileName = fetchString(call);
    const DibHandle *dib = fetchImage(call);
    if (std::int32_t e = hostError(call)) return e;
    return exportResult(writeBmp(dib, fileName));
}

// Run-length encoding: compress, expand, ask.
#include "dib/rle.h"
#include "hostapi/export.h"

using namespace tessel;

TS_EXPORT_FUNCTION(ts_DIBtoRLE) { return callExport<compressRle, ImageArg>(call); }
TS_EXPORT_FUNCTION(ts_RLEtoDIB) { return callExport<expandRle, ImageArg>(call); }

// 0 for an RLE8/RLE4 image, else -1. Only an unknown handle leaves a code behind.
TS_EXPORT_FUNCTION(ts_IsRLE) {
    DibHandle *dib = fetchImage(call);
    if (std::int32_t e = hostError(call)) return e;
    if (!dib) {
        setError(ErrNoImage);
        return -1;
    }
    return dibIsRle(dib) ? 0 : -1;
}

// Run-length encoding: compress, expand, ask.
#include "dib/rle.h"
#include "hostapi/export.h"

using namespace tessel;

namespace {

// True for an RLE8/RLE4 image. Only an unknown handle leaves a code behind.
bool isRleImage(const DibHandle *dib) {
    if (!dib) return fail(ErrNoImage);
    return dibIsRle(dib);
}

} // namespace

TS_EXPORT_FUNCTION(ts_DIBtoRLE) { return callExport<compressRle, ImageArg>(call); }
TS_EXPORT_FUNCTION(ts_RLEtoDIB) { return callExport<expandRle, ImageArg>(call); }
TS_EXPORT_FUNCTION(ts_IsRLE) { return callExport<isRleImage, ImageArg>(call); }

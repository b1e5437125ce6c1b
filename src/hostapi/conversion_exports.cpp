// Pixel-format conversion.
#include "convert/to24bit.h"
#include "hostapi/export.h"

using namespace tessel;

TS_EXPORT_FUNCTION(ts_DIBto24Bit) {
    DibHandle *dib = fetchImage(call);
    if (std::int32_t e = hostError(call)) return e;
    return exportResult(convertTo24Bit(dib));
}

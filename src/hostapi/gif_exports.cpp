// GIF files: load the first image, with or without what the file says about it.
#include <algorithm>

#include "codecs/gif.h"
#include "hostapi/export.h"

using namespace tessel;

TS_EXPORT_FUNCTION(ts_GIFtoDIB) {
    const char *name = fetchString(call);
    VarArg result = fetchVar(call);
    if (std::int32_t e = hostError(call)) return e;
    markInt(result);
    return storeHandle(call, result, readGif(name, nullptr));
}

TS_EXPORT_FUNCTION(ts_GIFtoDIBex) {
    const char *name = fetchString(call);
    VarArg result = fetchVar(call);
    if (std::int32_t e = hostError(call)) return e;
    markInt(result);
    VarArg infoArray = fetchVar(call);
    if (std::int32_t e = hostError(call)) return e;
    if (!isIntVariable(infoArray)) return HostWrongType;
    std::int32_t values[GifInfoElements];
    readInts(infoArray, values, GifInfoElements);
    GifInfo info;
    info.flags = std::uint32_t(values[0]); // requests
    info.minColourBits = values[8];
    std::int32_t ret = storeHandle(call, result, readGif(name, &info));
    if (ret == 0) {
        gifInfoToInts(info, values);
        writeInts(infoArray, values, std::min(GifInfoElements, intCapacity(infoArray))); // short arrays: what fits
    }
    return ret;
}

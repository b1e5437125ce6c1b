// GIF files: load the first image, with or without what the file says about it; write one
// image, with or without options; write a looping animation.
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

TS_EXPORT_FUNCTION(ts_DIBtoGIF) {
    const char *name = fetchString(call);
    DibHandle *dib = fetchImage(call);
    std::int32_t interlaced = fetchIntOr(call, 0);
    if (std::int32_t e = hostError(call)) return e;
    GifInfo info;
    info.flags = interlaced ? std::uint32_t(GifInterlaced) : 0u;
    return exportResult(writeGif(name, dib, info));
}

TS_EXPORT_FUNCTION(ts_DIBtoGIFex) {
    const char *name = fetchString(call);
    DibHandle *dib = fetchImage(call);
    VarArg infoArray = fetchVar(call);
    if (std::int32_t e = hostError(call)) return e;
    if (!isIntVariable(infoArray)) return HostWrongType;
    std::int32_t values[GifInfoElements];
    readInts(infoArray, values, GifInfoElements); // elements a short array lacks read as 0
    return exportResult(writeGif(name, dib, gifInfoFromInts(values)));
}

TS_EXPORT_FUNCTION(ts_DIBtoGIFAni) {
    const char *name = fetchString(call);
    VarArg handles = fetchVar(call);
    if (std::int32_t e = hostError(call)) return e;
    if (!isIntVariable(handles)) return HostWrongType;
    std::int32_t frameCount = fetchIntOr(call, 1);
    std::int32_t delay = fetchIntOr(call, 0);
    if (std::int32_t e = hostError(call)) return e;
    return exportResult(writeGifAnimation(name, static_cast<const std::int32_t *>(handles.value), frameCount,
                                          intCapacity(handles), std::uint16_t(delay)));
}

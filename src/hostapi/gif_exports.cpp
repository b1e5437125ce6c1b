// GIF files: load the first image, with or without what the file says about it; write one
// image, with or without options; write a looping animation.
#include <algorithm>

#include "codecs/gif.h"
#include "hostapi/load_export.h"
#include "hostapi/script_records.h"

using namespace tessel;

TS_EXPORT_FUNCTION(ts_GIFtoDIB) {
    return loadFileExport(call, [](const char *fileName) { return readGif(fileName, nullptr); });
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
    GifInfo info = gifRequestFromInts(values);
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

namespace {

// The images behind the script's handle array, with the faults in the order the animation has
// always reported them: no array, no frames, a count beyond the array, then each handle.
Array<const DibHandle *> lookupFrames(const VarArg &handles, std::int32_t frameCount) {
    if (!handles.value) return fail(ErrNoArgument);
    if (frameCount == 0) return fail(ErrNoFrames);
    if (frameCount < 0 || frameCount > intCapacity(handles)) return fail(ErrNoArgument); // never read past the array
    Array<const DibHandle *> frames = allocArray<const DibHandle *>(std::size_t(frameCount));
    if (!frames) return fail(ErrOutOfMemory);
    const auto *values = static_cast<const std::int32_t *>(handles.value);
    for (std::int32_t i = 0; i < frameCount; ++i)
        if (!(frames[i] = lookupHandle(values[i]))) return fail(ErrNoImage);
    return frames;
}

} // namespace

TS_EXPORT_FUNCTION(ts_DIBtoGIFAni) {
    const char *name = fetchString(call);
    VarArg handles = fetchVar(call);
    if (std::int32_t e = hostError(call)) return e;
    if (!isIntVariable(handles)) return HostWrongType;
    std::int32_t frameCount = fetchIntOr(call, 1);
    std::int32_t delay = fetchIntOr(call, 0);
    if (std::int32_t e = hostError(call)) return e;
    if (!name || !*name) return exportResult(fail(ErrNoFileName)); // before anything about the frames
    Array<const DibHandle *> frames = lookupFrames(handles, frameCount);
    return exportResult(frames &&
                        writeGifAnimation(name, {frames.get(), std::size_t(frameCount)}, std::uint16_t(delay)));
}

// GIF files: load the first image, with or without what the file says about it; write one
// image, with or without options; write a looping animation.
#include <algorithm>

#include "codecs/gif.h"
#include "hostapi/load_export.h"
#include "hostapi/script_records.h"

using namespace tessel;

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

// The animation once the name is known to be there.
bool writeAnimation(const char *fileName, const VarArg &handles, std::int32_t frameCount, std::int32_t delay) {
    if (!fileName || !*fileName) return fail(ErrNoFileName); // before anything about the frames
    Array<const DibHandle *> frames = lookupFrames(handles, frameCount);
    return frames && writeGifAnimation(fileName, {frames.get(), std::size_t(frameCount)}, std::uint16_t(delay));
}

DibPtr readFirstImage(const char *fileName) { return readGif(fileName); }

bool writeGifInterlaced(const char *fileName, const DibHandle *dib, std::int32_t interlaced) {
    GifWriteOptions options;
    options.image.interlaced = interlaced != 0;
    return writeGif(fileName, dib, options);
}

bool writeGifFromArray(const char *fileName, const DibHandle *dib, const VarArg &infoArray) {
    std::int32_t values[GifInfoElements];
    readInts(infoArray, values, GifInfoElements); // elements a short array lacks read as 0
    return writeGif(fileName, dib, gifInfoFromInts(values));
}

} // namespace

TS_EXPORT_FUNCTION(ts_GIFtoDIB) { return loadFileExport<readFirstImage>(call); }

// The info array asks for what the reader is to report and receives it (a short one what fits).
TS_EXPORT_FUNCTION(ts_GIFtoDIBex) {
    auto [e, fileName, result, infoArray] = readArgs<StringArg, IntOutArg, IntArrayArg<>>(call);
    if (e) return e;
    std::int32_t values[GifInfoElements];
    readInts(infoArray, values, GifInfoElements);
    GifInfo info;
    std::int32_t ret = storeHandle(call, result, readGif(fileName, &info, gifRequestFromInts(values)));
    if (ret == 0) {
        gifInfoToInts(info, values);
        writeInts(infoArray, values, std::min(GifInfoElements, intCapacity(infoArray)));
    }
    return ret;
}

TS_EXPORT_FUNCTION(ts_DIBtoGIF) { return callExport<writeGifInterlaced, StringArg, ImageArg, IntArg<>>(call); }
TS_EXPORT_FUNCTION(ts_DIBtoGIFex) { return callExport<writeGifFromArray, StringArg, ImageArg, IntArrayArg<>>(call); }

TS_EXPORT_FUNCTION(ts_DIBtoGIFAni) {
    return callExport<writeAnimation, StringArg, IntArrayArg<>, IntArg<1>, IntArg<>>(call);
}

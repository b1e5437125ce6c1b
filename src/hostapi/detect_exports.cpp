// Image type detection and the load-any-format entries.
#include <cstdio>

#include "codecs/detect.h"
#include "geometry/geometry.h"
#include "hostapi/load_export.h"

using namespace tessel;

namespace {

// ts_ToDIB and ts_ResizeDIB in one call, the file decoded no larger than the resize needs.
DibPtr loadAtSize(const char *fileName, std::int32_t width, std::int32_t height) {
    DibPtr dib = loadImageToCover(fileName, &width, &height);
    if (!dib || !resizeDib(dib.get(), width, height)) return nullptr;
    return dib;
}

} // namespace

// Returns minus the type code (so a failed detection gives -0xFFFFFF), with the subtype as an
// unsigned decimal number in the result text.
TS_EXPORT_FUNCTION(ts_GetImageType) {
    auto [e, fileName] = readArgs<StringArg>(call);
    if (e) return e;
    std::uint32_t subtype = 0;
    ImageType type = detectImageType(fileName, &subtype);
    char text[16];
    std::snprintf(text, sizeof text, "%u", subtype);
    setResultText(call, text);
    return -std::int32_t(type);
}

TS_EXPORT_FUNCTION(ts_ToDIB) { return loadFileExport<loadImage>(call); }
TS_EXPORT_FUNCTION(ts_ToDIBex) { return imageExport<loadAtSize, StringArg, IntArg<>, IntArg<>, IntOutArg>(call); }

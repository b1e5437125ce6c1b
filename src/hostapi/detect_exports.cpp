// Image type detection and the load-any-format entry.
#include <cstdio>

#include "codecs/detect.h"
#include "hostapi/load_export.h"

using namespace tessel;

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

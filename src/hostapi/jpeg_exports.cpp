// JPEG files.
#include "codecs/jpeg.h"
#include "hostapi/load_export.h"

using namespace tessel;

// Same file-name-and-result loader shape as the PNG exports, with the JPEG reader.
TS_EXPORT_FUNCTION(ts_JPGtoDIB) { return loadFileExport<readJpeg>(call); }

TS_EXPORT_FUNCTION(ts_DIBtoJPG) { return callExport<writeJpeg, StringArg, ImageArg, IntArg<100>, IntArg<>>(call); }

// PNG files.
#include "codecs/png.h"
#include "hostapi/load_export.h"

using namespace tessel;

TS_EXPORT_FUNCTION(ts_PNGtoDIB) { return loadFileExport(call, readPng); }

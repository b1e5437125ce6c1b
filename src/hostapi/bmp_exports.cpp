// BMP files: load and save.
#include "codecs/bmp.h"
#include "hostapi/load_export.h"

using namespace tessel;

namespace {

// The writer with its arguments in the script's order.
bool writeBmpFile(const char *fileName, const DibHandle *dib) { return writeBmp(dib, fileName); }

} // namespace

TS_EXPORT_FUNCTION(ts_BMPtoDIB) { return loadFileExport<readBmp>(call); }
TS_EXPORT_FUNCTION(ts_DIBtoBMP) { return callExport<writeBmpFile, StringArg, ImageArg>(call); }

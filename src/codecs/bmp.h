// BMP files.
#pragma once

#include "core/dib.h"

namespace tessel {

DibPtr readBmp(const char *fileName);
bool writeBmp(const DibHandle *dib, const char *fileName);

} // namespace tessel

// BMP reading and writing on open streams. The file-name workers of bmp.h open the file and
// call these; the fuzz target and the tests feed bytes from memory through them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/dib.h"

namespace tessel {

// Length to pass when the stream's size cannot be known (a pipe, a device).
constexpr std::uint64_t UnknownLength = UINT64_MAX;

// Reads one BMP from the stream's current position, which must be the start of the file;
// fileLength bounds every size the headers claim. Null with the error word set on failure.
DibPtr readBmpStream(std::FILE *file, std::uint64_t fileLength);
// Writes the file header and the DIB's block. False with ErrFileWrite on a short write.
bool writeBmpStream(const DibHandle *dib, std::FILE *file);

} // namespace tessel

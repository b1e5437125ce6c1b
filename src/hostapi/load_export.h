// The shape shared by every "file name, result variable" loader export.
#pragma once

#include "hostapi/export.h"

namespace tessel {

// Fetches the file name and the result variable, runs the reader, stores the new handle
// (0 on failure) with the result's type word set to integer; 0 or -1.
template <auto Reader> std::int32_t loadFileExport(HostCallInfo *call) {
    return imageExport<Reader, StringArg, IntOutArg>(call);
}

} // namespace tessel

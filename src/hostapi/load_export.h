// The shape shared by every "file name, result variable" loader export.
#pragma once

#include "hostapi/export.h"

namespace tessel {

using FileReader = DibPtr (*)(const char *fileName);

// Fetches the file name and the result variable, runs the reader, stores the new handle
// (0 on failure) with the result's type word set to integer; 0 or -1.
inline std::int32_t loadFileExport(HostCallInfo *call, FileReader reader) {
    const char *fileName = fetchString(call);
    VarArg result = fetchVar(call);
    if (std::int32_t e = hostError(call)) return e;
    markInt(result);
    return storeHandle(call, result, reader(fileName));
}

} // namespace tessel

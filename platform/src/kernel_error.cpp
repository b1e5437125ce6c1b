// The last error of the calling thread, as every failing call of the layer
// leaves it for GetLastError.
#include "tessel/platform/kernel.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

extern "C" {

WINAPI_EXPORT DWORD WINAPI GetLastError(void) { return lastError; }

WINAPI_EXPORT void WINAPI SetLastError(DWORD code) { lastError = code; }

} // extern "C"

// 8-bit string helpers with the kernel's null-argument behaviour.
#include "tessel/platform/kernel.h"

#include <cstring>

extern "C" {

WINAPI_EXPORT LPSTR WINAPI lstrcatA(LPSTR destination, LPCSTR source) {
    if (!destination || !source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return std::strcat(destination, source);
}

WINAPI_EXPORT int WINAPI lstrlenA(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

} // extern "C"

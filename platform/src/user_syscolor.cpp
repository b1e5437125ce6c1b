// System colours and their shared brushes.
#include "entry_guard.h"
#include "gdi_surface.h"
#include "user_window.h"

#include <map>

using namespace tessel::platform;

namespace tessel::platform {

uint32_t sysRgb(int index) { return rgbFromColorref(sysColor(index)); }

} // namespace tessel::platform

extern "C" {

WINAPI_EXPORT DWORD WINAPI GetSysColor(int index) try { return sysColor(index); }
ENTRY_GUARD(0)

WINAPI_EXPORT HBRUSH WINAPI GetSysColorBrush(int index) try {
    static auto &brushes = *new std::map<int, HBRUSH>; // kept to the end
    if (index < 0 || index > 30) return nullptr;
    auto found = brushes.find(index);
    if (found != brushes.end()) return found->second;
    HBRUSH brush = CreateSolidBrush(sysColor(index));
    if (!brush) return nullptr;
    brush->head.stock = true; // shared: DeleteObject leaves it alone
    brushes[index] = brush;
    return brush;
}
ENTRY_GUARD(nullptr)

} // extern "C"

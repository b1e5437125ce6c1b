// Registry of the layer's live objects, so that stale or foreign handles are
// refused rather than dereferenced; and the failure switch for tests.
#include "entry_guard.h"
#include "gdi_object.h"
#include "tessel/platform/testing.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tessel::platform {
namespace {

// One lock guards both the registry map and the fail switch.
std::mutex registryLock;

std::unordered_map<const void *, Kind> &registry() {
    // The map is allocated once and never destroyed, so lookups made during static destruction
    // still find a valid map.
    static auto *objects = new std::unordered_map<const void *, Kind>();
    return *objects;
}

// Holds a function name and a countdown of matching calls; failInjected reports the failure on the
// call that reaches zero.
struct FailSwitch {
    std::string function;
    int remaining = 0;
};

FailSwitch failSwitch;

} // namespace

// A bad_alloc while inserting goes through outOfMemory instead of escaping this noexcept function.
// Registering an address again overwrites its kind.
bool gdiRegister(void *object, Kind kind) noexcept {
    std::lock_guard<std::mutex> hold(registryLock);
    try {
        registry()[object] = kind;
        return true;
    } catch (const std::bad_alloc &) {
        return outOfMemory(false);
    }
}

void gdiUnregister(void *object) {
    std::lock_guard<std::mutex> hold(registryLock);
    registry().erase(object);
}

bool gdiIsLive(const void *object, Kind kind) {
    if (!object) return false;
    std::lock_guard<std::mutex> hold(registryLock);
    auto found = registry().find(object);
    return found != registry().end() && found->second == kind;
}

// DCs and windows share the registry but are refused here, so the cast is applied only to the
// other kinds.
GdiObject *gdiLookup(HGDIOBJ object) {
    if (!object) return nullptr;
    std::lock_guard<std::mutex> hold(registryLock);
    auto found = registry().find(object);
    if (found == registry().end() || found->second == Kind::Dc || found->second == Kind::Window) return nullptr;
    return static_cast<GdiObject *>(object);
}

// Each matching call decrements the count, and only the call that takes it to zero fails. Example:
// armed with 3, the first two calls pass, the third fails, and later calls pass.
bool failInjected(const char *function) {
    std::lock_guard<std::mutex> hold(registryLock);
    if (failSwitch.remaining <= 0 || failSwitch.function != function) return false;
    return --failSwitch.remaining == 0;
}

} // namespace tessel::platform

// A null name disarms the switch; so does an nth of 0 or less, because failInjected ignores a
// count that is not positive.
extern "C" WINAPI_EXPORT void TesselPlatformFailCall(const char *function, int nth) try {
    std::lock_guard<std::mutex> hold(tessel::platform::registryLock);
    tessel::platform::failSwitch.function = function ? function : "";
    tessel::platform::failSwitch.remaining = function ? nth : 0;
}
ENTRY_GUARD()

extern "C" WINAPI_EXPORT int TesselPlatformLiveObjects(void) {
    std::lock_guard<std::mutex> hold(tessel::platform::registryLock);
    return int(tessel::platform::registry().size());
}

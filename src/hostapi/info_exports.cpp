// Information and errors.
#include <cstdint>

#include "hostapi/export.h"

using namespace tessel;

namespace {
// The project's version (1.14 is 114), given by the build from the one place it is set.
static_assert(TESSEL_VERSION_MINOR < 100, "the minor version has two digits");
constexpr std::int32_t LibraryVersion = TESSEL_VERSION_MAJOR * 100 + TESSEL_VERSION_MINOR;
} // namespace

TS_EXPORT_FUNCTION(ts_TesselError) { return -lastError(); }

TS_EXPORT_FUNCTION(ts_TesselErrorClear) {
    clearError();
    return 0;
}

TS_EXPORT_FUNCTION(ts_TesselVersion) { return -LibraryVersion; }

TS_EXPORT_FUNCTION(ts_TesselBeta) { return 0; }

// A script variable's address as a 32-bit integer. Hosts keep variable storage below 4 GiB;
// an address above that is refused rather than stored truncated.
TS_EXPORT_FUNCTION(ts_PointerOf) {
    auto [e, source, result] = readArgs<VariableArg, VariableArg>(call);
    if (e) return e;
    auto address = reinterpret_cast<std::uintptr_t>(source.value);
    if (address > UINT32_MAX) {
        storeInt(call, result, 0);
        return exportResult(fail(ErrNoArgument));
    }
    return exportResult(storeInt(call, result, std::int32_t(std::uint32_t(address))));
}

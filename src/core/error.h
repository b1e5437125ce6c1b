// The library-wide error word. Workers store the code of the reason where they detect a
// failure; success never clears it; only ts_TesselErrorClear stores 0.
#pragma once

#include <cstdint>

#include "tessel/errors.h"

namespace tessel {

void setError(ErrorCode code);
std::int32_t lastError();
void clearError();

// What fail() hands back: false, a null pointer or an empty owner, whichever the failing
// function returns, so that a failure path is one line.
struct Failure {
    template <typename T> constexpr operator T() const { return T(); }
};

// Stores code in the error word and returns the failure value.
[[nodiscard]] inline Failure fail(ErrorCode code) {
    setError(code);
    return {};
}

} // namespace tessel

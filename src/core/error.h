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

// The same where the function's failure value is not its type's empty one (an enumerator that
// means failure, as ImageDetectFailed).
template <typename T> [[nodiscard]] T fail(ErrorCode code, T failure) {
    setError(code);
    return failure;
}

} // namespace tessel

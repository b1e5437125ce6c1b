// The library-wide error word. Workers store the code of the reason where they detect a
// failure; success never clears it; only ts_TesselErrorClear stores 0.
#pragma once

#include <cstdint>

#include "tessel/errors.h"

namespace tessel {

void setError(ErrorCode code);
std::int32_t lastError();
void clearError();
// The name of a code ("ErrOutOfMemory"), or nullptr for a code not in the table.
const char *errorName(std::int32_t code);
const char *errorMeaning(std::int32_t code);

} // namespace tessel

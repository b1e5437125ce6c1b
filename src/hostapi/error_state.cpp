/*
 * One file-local word holds the last error code; setError and clearError write it, and the name
 * and meaning lookups give nullptr for codes findError lacks.
 */
#include "hostapi/error_state.h"

namespace tessel {
namespace {

std::int32_t errorWord = ErrNone;

} // namespace

void setError(ErrorCode code) { errorWord = code; }
std::int32_t lastError() { return errorWord; }
void clearError() { errorWord = ErrNone; }

const char *errorName(std::int32_t code) {
    const ErrorRow *e = findError(code);
    return e ? e->name : nullptr;
}

const char *errorMeaning(std::int32_t code) {
    const ErrorRow *e = findError(code);
    return e ? e->meaning : nullptr;
}

} // namespace tessel

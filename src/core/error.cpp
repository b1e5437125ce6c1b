/*
 * Holds the single error word that setError, lastError and clearError write and read.
 */
#include "core/error.h"

namespace tessel {
namespace {

std::int32_t errorWord = ErrNone;

} // namespace

void setError(ErrorCode code) { errorWord = code; }
std::int32_t lastError() { return errorWord; }
void clearError() { errorWord = ErrNone; }

} // namespace tessel

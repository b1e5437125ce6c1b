#include "hostapi/error_state.h"

#include <cstddef>

namespace tessel {
namespace {

std::int32_t errorWord = ErrNone;

struct ErrorEntry {
    std::int32_t code;
    const char *name;
    const char *meaning;
};

#define TESSEL_ERROR_ROW(name, code, text) {code, #name, text},
constexpr ErrorEntry errorTable[] = {TESSEL_ERROR_CODES(TESSEL_ERROR_ROW)};
#undef TESSEL_ERROR_ROW

const ErrorEntry *findError(std::int32_t code) {
    for (const ErrorEntry &e : errorTable)
        if (e.code == code) return &e;
    return nullptr;
}

} // namespace

void setError(ErrorCode code) { errorWord = code; }
std::int32_t lastError() { return errorWord; }
void clearError() { errorWord = ErrNone; }

const char *errorName(std::int32_t code) {
    const ErrorEntry *e = findError(code);
    return e ? e->name : nullptr;
}

const char *errorMeaning(std::int32_t code) {
    const ErrorEntry *e = findError(code);
    return e ? e->meaning : nullptr;
}

} // namespace tessel

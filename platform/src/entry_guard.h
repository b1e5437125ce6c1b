// No exception may cross a C entry point of the layer: its callers are C, or C++ built to
// expect none. Every entry point whose work may allocate (standard containers, strings, new)
// has a function-try-block body ending in ENTRY_GUARD(failure): a failed allocation then
// becomes the entry point's documented failure result, with ERROR_NOT_ENOUGH_MEMORY as the
// thread's last error.
#ifndef TESSEL_PLATFORM_ENTRY_GUARD_H
#define TESSEL_PLATFORM_ENTRY_GUARD_H

#include "tessel/platform/kernel.h"

#include <new>
#include <stdexcept>

namespace tessel::platform {

template <typename Result> Result outOfMemory(Result failure) noexcept {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failure;
}

inline void outOfMemory() noexcept { SetLastError(ERROR_NOT_ENOUGH_MEMORY); }

} // namespace tessel::platform

// std::length_error is a request beyond what any allocation can give: the same failure.
#define ENTRY_GUARD(...)                                                                                               \
    catch (const std::bad_alloc &) {                                                                                   \
        return ::tessel::platform::outOfMemory(__VA_ARGS__);                                                           \
    }                                                                                                                  \
    catch (const std::length_error &) {                                                                                \
        return ::tessel::platform::outOfMemory(__VA_ARGS__);                                                           \
    }

#endif

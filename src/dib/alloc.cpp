#include "dib/alloc.h"

#include <cstdlib>
#include <cstring>

#include "tessel/host.h"

namespace tessel {
namespace {

// Allocation counting for the failure walk. Plain words: the host makes one call at a time.
std::int64_t allocationsSinceArm = 0;
std::int64_t failAt = 0;
std::int64_t liveBlocks = 0;
std::uint64_t largestAllowed = 0; // 0 = any size

bool shouldFail(std::size_t bytes) {
    ++allocationsSinceArm;
    return (failAt > 0 && allocationsSinceArm == failAt) || (largestAllowed && bytes > largestAllowed);
}

} // namespace

void *allocBytes(std::size_t bytes) {
    if (shouldFail(bytes)) return nullptr;
    void *p = std::malloc(bytes == 0 ? 1 : bytes);
    if (p) ++liveBlocks;
    return p;
}

void *allocZeroed(std::size_t bytes) {
    if (shouldFail(bytes)) return nullptr;
    void *p = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (p) ++liveBlocks;
    return p;
}

void freeBytes(void *block) {
    if (!block) return;
    --liveBlocks;
    std::free(block);
}

} // namespace tessel

// Test hooks. Not part of the script interface (no ts_ prefix); hosts never call them.
extern "C" {

// From now on, the n-th allocation fails (n >= 1); 0 switches failures off. Restarts the count.
TS_EXPORT void tesselTest_failAllocationAt(std::int64_t n) {
    tessel::failAt = n;
    tessel::allocationsSinceArm = 0;
}

// From now on, every allocation of more than `bytes` fails; 0 switches this off. A fuzzer uses it
// to keep legal but huge images from slowing it down, while their failure paths still run.
TS_EXPORT void tesselTest_failAllocationsAbove(std::uint64_t bytes) { tessel::largestAllowed = bytes; }

// Allocations attempted since the last tesselTest_failAllocationAt.
TS_EXPORT std::int64_t tesselTest_allocationCount(void) { return tessel::allocationsSinceArm; }

// Blocks allocated and not yet freed.
TS_EXPORT std::int64_t tesselTest_liveBlocks(void) { return tessel::liveBlocks; }
}

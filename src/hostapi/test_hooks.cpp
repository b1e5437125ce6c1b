// Test hooks: the allocation switch and a look at an image's block. Not part of the script
// interface (no ts_ prefix); hosts never call them.
#include "core/alloc.h"
#include "hostapi/export.h"

using namespace tessel;

extern "C" {

// From now on, the n-th allocation fails (n >= 1); 0 switches failures off. Restarts the count.
TS_EXPORT void tesselTest_failAllocationAt(std::int64_t n) { failAllocationAt(n); }

// From now on, every allocation of more than bytes fails; 0 switches this off.
TS_EXPORT void tesselTest_failAllocationsAbove(std::uint64_t bytes) { failAllocationsAbove(bytes); }

// Allocations attempted since the last tesselTest_failAllocationAt.
TS_EXPORT std::int64_t tesselTest_allocationCount(void) { return allocationCount(); }

// Blocks allocated and not yet freed.
TS_EXPORT std::int64_t tesselTest_liveBlocks(void) { return liveBlockCount(); }

// The packed block behind a handle value and its two sizes, or nullptr for an unknown value.
TS_EXPORT const std::uint8_t *tesselTest_dibBlock(std::int32_t handle, std::uint32_t *headerBytes,
                                                  std::uint32_t *imageBytes) {
    const DibHandle *dib = lookupHandle(handle);
    if (!dib) return nullptr;
    if (headerBytes) *headerBytes = dib->headerBytes;
    if (imageBytes) *imageBytes = dib->imageBytes;
    return dib->block;
}
}

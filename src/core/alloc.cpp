/*
 * Routes every allocation through one counter, so a test can fail a chosen attempt or every
 * attempt above a size, and tracks blocks still live.
 */
#include "core/alloc.h"

#include <cstdlib>

namespace tessel {
namespace {

// Allocation counting for the failure walk. Plain words: the host makes one call at a time.
std::int64_t allocationsSinceArm = 0;
std::int64_t failAt = 0;
std::int64_t liveBlocks = 0;
std::uint64_t largestAllowed = 0; // 0 = any size

// Counts the attempt before deciding, so refused attempts advance too: after failAllocationAt(3),
// only the third attempt fails.
bool shouldFail(std::size_t bytes) {
    ++allocationsSinceArm;
    return (failAt > 0 && allocationsSinceArm == failAt) || (largestAllowed && bytes > largestAllowed);
}

} // namespace

void *allocBytes(std::size_t bytes) {
    if (shouldFail(bytes)) return nullptr;
    // A zero-byte request asks for one byte, so success never returns null.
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

void failAllocationAt(std::int64_t n) {
    failAt = n;
    allocationsSinceArm = 0;
}

void failAllocationsAbove(std::uint64_t bytes) { largestAllowed = bytes; }

std::int64_t allocationCount() { return allocationsSinceArm; }
std::int64_t liveBlockCount() { return liveBlocks; }

} // namespace tessel

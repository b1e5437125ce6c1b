// The largest block the library may allocate while a fuzz target runs: larger ones fail as out of
// memory. A mutated header easily declares tens of thousands of pixels a side; allocating,
// clearing and filling such an image costs the fuzzer most of its time while it says nothing new
// (rows are the same code at any width, and the size checks run before the allocation). The
// failure path of the allocation still runs each time. The cap is above what every seed image
// of the suites decodes to, so no seed loses its way through the reader.
#pragma once

#include <cstdint>

#include "core/alloc.h"

namespace fuzzcap {

constexpr std::uint64_t LargestBlock = 4 << 20;

// Called first in LLVMFuzzerTestOneInput: sets the cap once for the process.
inline void capBlocks() {
    static const bool capped = (tessel::failAllocationsAbove(LargestBlock), true);
    (void)capped;
}

} // namespace fuzzcap

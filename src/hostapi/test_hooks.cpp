// Test hooks beside the allocation switch (alloc.cpp). Not part of the script interface (no
// ts_ prefix); hosts never call them.
#include "hostapi/export.h"

using namespace tessel;

// The packed block behind a handle value and its two sizes, or nullptr for an unknown value.
extern "C" TS_EXPORT const std::uint8_t *tesselTest_dibBlock(std::int32_t handle, std::uint32_t *headerBytes,
                                                             std::uint32_t *imageBytes) {
    const DibHandle *dib = lookupHandle(handle);
    if (!dib) return nullptr;
    if (headerBytes) *headerBytes = dib->headerBytes;
    if (imageBytes) *imageBytes = dib->imageBytes;
    return dib->block;
}

/*
 * Creates, copies, frees and swaps DibHandle records and their blocks; a record and its block are
 * separate allocations, both released by DibDeleter.
 */
#include <cstring>
#include <new>

#include "core/dib.h"
#include "core/error.h"

namespace tessel {

void DibDeleter::operator()(DibHandle *dib) const {
    if (!dib) return;
    freeBytes(dib->block);
    freeBytes(dib);
}

namespace {

DibPtr allocDibBlock(std::uint32_t headerBytes, std::uint32_t imageBytes, bool zeroed) {
    // Summed in 64 bits, so two large sizes cannot wrap past the limit.
    if (std::uint64_t(headerBytes) + imageBytes > MaxDibBytes) return fail(ErrOutOfMemory);
    void *record = allocBytes(sizeof(DibHandle));
    if (!record) return fail(ErrOutOfMemory);
    // The record is owned before its block is requested, so a failed block allocation frees the
    // record through DibDeleter, which skips the null block.
    DibPtr dib(new (record) DibHandle{headerBytes, imageBytes, nullptr, nullptr});
    std::size_t blockBytes = std::size_t(headerBytes) + imageBytes;
    dib->block = static_cast<std::uint8_t *>(zeroed ? allocZeroed(blockBytes) : allocBytes(blockBytes));
    if (!dib->block) return fail(ErrOutOfMemory);
    dib->bits = dib->block + headerBytes;
    return dib;
}

} // namespace

DibPtr allocDib(std::uint32_t headerBytes, std::uint32_t imageBytes) {
    return allocDibBlock(headerBytes, imageBytes, false);
}

DibPtr allocZeroedDib(std::uint32_t headerBytes, std::uint32_t imageBytes) {
    return allocDibBlock(headerBytes, imageBytes, true);
}

DibPtr copyDib(const DibHandle *dib) {
    if (!dib) return fail(ErrNoImage);
    DibPtr copy = allocDib(dib->headerBytes, dib->imageBytes);
    if (copy) std::memcpy(copy->block, dib->block, std::size_t(dib->headerBytes) + dib->imageBytes);
    return copy;
}

int freeDib(DibHandle *dib) {
    if (!dib) return fail(ErrNoImage);
    DibDeleter()(dib);
    return 1;
}

void adoptDib(DibHandle *target, DibPtr source) {
    freeBytes(target->block);
    *target = *source;
    source->block = nullptr;
    source.reset();
}

} // namespace tessel

#include "hostapi/handle_table.h"

#include <cstring>

#include "core/error.h"

namespace tessel {
namespace {

// value = generation << IndexBits | (slot + 1); bit 31 stays clear so values are positive.
constexpr unsigned IndexBits = 20;
constexpr std::uint32_t IndexMask = (1u << IndexBits) - 1;
constexpr std::uint32_t MaxSlots = IndexMask; // slot + 1 must fit in IndexBits
constexpr std::uint32_t MaxGeneration = (1u << (31 - IndexBits)) - 1;

struct Slot {
    DibHandle *dib;           // nullptr when free
    std::uint32_t generation; // 1..MaxGeneration; a slot past MaxGeneration is retired
    std::uint32_t nextFree;   // free list link, slot + 1 (0 = end)
};

Slot *slots = nullptr;
std::uint32_t slotCount = 0, slotCapacity = 0, firstFree = 0;

bool grow() {
    if (slotCapacity >= MaxSlots) return false;
    std::uint32_t capacity = slotCapacity ? slotCapacity * 2 : 64;
    if (capacity > MaxSlots) capacity = MaxSlots;
    auto *bigger = static_cast<Slot *>(allocBytes(sizeof(Slot) * capacity));
    if (!bigger) return false;
    if (slotCount) std::memcpy(bigger, slots, sizeof(Slot) * slotCount);
    freeBytes(slots);
    slots = bigger;
    slotCapacity = capacity;
    return true;
}

// A free slot index, or -1 when none can be had.
std::int64_t takeSlot() {
    if (firstFree) {
        std::uint32_t index = firstFree - 1;
        firstFree = slots[index].nextFree;
        return index;
    }
    if (slotCount == slotCapacity && !grow()) return -1;
    slots[slotCount] = Slot{nullptr, 1, 0};
    return slotCount++;
}

Slot *findSlot(std::int32_t value) {
    if (value <= 0) return nullptr;
    std::uint32_t index = (std::uint32_t(value) & IndexMask) - 1;
    std::uint32_t generation = std::uint32_t(value) >> IndexBits;
    if (index >= slotCount || !slots[index].dib || slots[index].generation != generation) return nullptr;
    return &slots[index];
}

} // namespace

DibHandle *lookupHandle(std::int32_t value) {
    Slot *slot = findSlot(value);
    return slot ? slot->dib : nullptr;
}

std::int32_t issueHandle(DibPtr dib) {
    if (!dib) return 0;
    std::int64_t index = takeSlot();
    if (index < 0) return fail(ErrOutOfMemory);
    Slot &slot = slots[index];
    slot.dib = dib.release();
    return std::int32_t(slot.generation << IndexBits | std::uint32_t(index + 1));
}

DibPtr releaseHandle(std::int32_t value) {
    Slot *slot = findSlot(value);
    if (!slot) return nullptr;
    DibPtr dib(slot->dib);
    slot->dib = nullptr;
    // A slot whose generations are used up is retired, so no value is ever issued twice.
    if (++slot->generation <= MaxGeneration) {
        slot->nextFree = firstFree;
        firstFree = std::uint32_t(slot - slots) + 1;
    }
    return dib;
}

} // namespace tessel

// Every heap allocation of the library goes through this pair, so that a test can make the
// N-th allocation fail and prove that each failure path reports, frees and leaves images alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tessel {

// nullptr on failure (or when the test switch says so); never throws.
void *allocBytes(std::size_t bytes);
void *allocZeroed(std::size_t bytes);
void freeBytes(void *block);

// The switch of the failure walk: from now on the n-th allocation fails (n >= 1; 0 switches
// failures off), restarting the count. Only a test build of the plug-in exposes it.
void failAllocationAt(std::int64_t n);
// From now on, every allocation of more than bytes fails; 0 switches this off. A fuzzer uses it
// to keep legal but huge images from slowing it down, while their failure paths still run.
void failAllocationsAbove(std::uint64_t bytes);
// Allocations attempted since the last failAllocationAt.
std::int64_t allocationCount();
// Blocks allocated and not yet freed.
std::int64_t liveBlockCount();

struct FreeBytes {
    void operator()(void *block) const { freeBytes(block); }
};

// An owned byte buffer from allocBytes.
using Buffer = std::unique_ptr<std::uint8_t[], FreeBytes>;

inline Buffer allocBuffer(std::size_t bytes) { return Buffer(static_cast<std::uint8_t *>(allocBytes(bytes))); }
inline Buffer allocZeroedBuffer(std::size_t bytes) { return Buffer(static_cast<std::uint8_t *>(allocZeroed(bytes))); }

// An owned array of trivially copyable elements from allocBytes.
template <typename T> using Array = std::unique_ptr<T[], FreeBytes>;

template <typename T> Array<T> allocArray(std::size_t count, bool zeroed = true) {
    if (count > SIZE_MAX / sizeof(T)) return Array<T>();
    void *p = zeroed ? allocZeroed(count * sizeof(T)) : allocBytes(count * sizeof(T));
    return Array<T>(static_cast<T *>(p));
}

} // namespace tessel

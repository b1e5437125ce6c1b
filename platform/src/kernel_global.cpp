// Global memory.  Every live block is entered in one table keyed by its
// handle, so a handle that was never issued, is freed already, or is the
// address inside a movable block is refused instead of being dereferenced.
// A fixed block's handle is its address; a movable block's handle is a
// separate token that is only turned into an address by GlobalLock.
#include "entry_guard.h"
#include "tessel/platform/kernel.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// The largest block handed out: the most a 32-bit caller could ever address,
// and a bound that keeps absurd sizes from reaching the allocator.
constexpr size_t kMaxGlobalBytes = size_t(1) << 31;

struct GlobalBlock {
    void *data;
    size_t bytes;
    bool movable;
    unsigned locks;
};

struct GlobalTable {
    std::mutex lock;
    std::unordered_map<const void *, GlobalBlock> blocks;
};

GlobalTable &table() {
    static GlobalTable *instance = new GlobalTable; // outlives static destructors
    return *instance;
}

// The live block of a handle, or null (with ERROR_INVALID_HANDLE set).
GlobalBlock *findBlock(GlobalTable &t, HGLOBAL memory) {
    auto it = t.blocks.find(memory);
    if (it == t.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &it->second;
}

// A movable block needs a handle distinct from its address; one byte of its
// own is the cheapest unique token.
HGLOBAL makeToken(void *data, bool movable) { return movable ? std::malloc(1) : data; }

} // namespace

extern "C" {

WINAPI_EXPORT HGLOBAL WINAPI GlobalAlloc(UINT flags, size_t bytes) try {
    if (bytes > kMaxGlobalBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const bool movable = (flags & GMEM_MOVEABLE) != 0;
    void *data = (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    HGLOBAL handle = data ? makeToken(data, movable) : nullptr;
    if (!handle) {
        std::free(data);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    GlobalTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.blocks[handle] = GlobalBlock{data, bytes, movable, 0};
    return handle;
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT LPVOID WINAPI GlobalLock(HGLOBAL memory) try {
    GlobalTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    GlobalBlock *block = findBlock(t, memory);
    if (!block) return nullptr;
    if (block->movable) ++block->locks;
    return block->data;
}
ENTRY_GUARD(nullptr)

// TRUE while the block stays locked; FALSE once unlocked (last error
// NO_ERROR) or on a failure (last error set).
WINAPI_EXPORT BOOL WINAPI GlobalUnlock(HGLOBAL memory) try {
    GlobalTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    GlobalBlock *block = findBlock(t, memory);
    if (!block) return FALSE;
    if (block->movable && block->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (block->movable) --block->locks;
    SetLastError(NO_ERROR);
    return block->locks > 0 ? TRUE : FALSE;
}
ENTRY_GUARD(FALSE)

// NULL on success; the handle itself when it is not a live block.
WINAPI_EXPORT HGLOBAL WINAPI GlobalFree(HGLOBAL memory) try {
    if (!memory) return nullptr;
    GlobalTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    GlobalBlock *block = findBlock(t, memory);
    if (!block) return memory;
    std::free(block->data);
    if (block->movable) std::free(memory);
    t.blocks.erase(memory);
    return nullptr;
}
ENTRY_GUARD(memory)

WINAPI_EXPORT size_t WINAPI GlobalSize(HGLOBAL memory) try {
    GlobalTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    GlobalBlock *block = findBlock(t, memory);
    return block ? block->bytes : 0;
}
ENTRY_GUARD(0)

} // extern "C"

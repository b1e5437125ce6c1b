// GIF LZW encoding of a run of indices.
//
// The code stream is plain greedy LZW: the current string grows by one index while the longer
// string is in the dictionary; otherwise its code is written and the longer string becomes the
// next code. The dictionary is an open-addressing hash of (code of a string, next index) ->
// code, so a look-up costs the same whatever the dictionary holds. Codes widen right after a
// code is written while the dictionary holds as many entries as the current width can name
// (a decoder adds each entry one code later and widens after reading that same code); a full
// dictionary writes a clear code, one bit wider when the decoder will just have widened.
// Literal-only output writes a clear code often enough that no decoder ever widens.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "codecs/gif_lzw.h"
#include "core/error.h"

namespace tessel {

namespace {

// Packs codes least significant bit first and hands the bytes to the sink a few kilobytes at a
// time.
struct CodeWriter {
    static constexpr std::size_t StagedBytes = 255 * 64;
    ByteSink sink{};
    std::uint64_t acc = 0;
    unsigned accBits = 0;
    std::size_t fill = 0;
    bool failed = false;
    std::uint8_t data[StagedBytes + 8];

    void put(unsigned code, unsigned bits) {
        acc |= std::uint64_t(code) << accBits;
        accBits += bits;
        if (accBits >= 32) {
            std::uint32_t word = std::uint32_t(acc);
            data[fill] = std::uint8_t(word);
            data[fill + 1] = std::uint8_t(word >> 8);
            data[fill + 2] = std::uint8_t(word >> 16);
            data[fill + 3] = std::uint8_t(word >> 24);
            fill += 4;
            acc >>= 32;
            accBits -= 32;
            if (fill >= StagedBytes) flush();
        }
    }
    void flush() {
        if (!failed && fill && !sink.write(sink.context, data, fill)) failed = true;
        fill = 0;
    }
    // Pads the last byte with zero bits and hands over everything left.
    void finish() {
        while (accBits > 0) {
            data[fill++] = std::uint8_t(acc);
            acc >>= 8;
            accBits = accBits > 8 ? accBits - 8 : 0;
        }
        flush();
    }
};

// The dictionary: (prefix code << 8 | index) -> code, stored as key << 12 | code. No stored
// entry is all ones: its prefix would be code 4095, which is only ever assigned as the last
// code before a reset and so never gets a successor.
constexpr std::uint32_t HashSlots = 8192;
constexpr std::uint32_t EmptySlot = 0xFFFFFFFFu;

struct Dictionary {
    std::uint32_t slots[HashSlots];
    std::uint16_t slotOfCode[GifMaxCodes]; // where entry n lives, for emptying in O(entries)
};

inline std::uint32_t hashSlot(std::uint32_t key) { return (key * 0x9E3779B1u) >> (32 - 13); }

} // namespace

struct LzwEncoder {
    CodeWriter out;
    Dictionary *dict = nullptr;
    bool compress = false;
    std::uint8_t mask = 0;
    unsigned clear = 0, end = 0, firstFree = 0, initialCodeSize = 0, codeSize = 0;
    std::int32_t capacity = 0, tableCount = 0, threshold = 0;
    std::int32_t literalLimit = 0, codesSinceClear = 0;
    std::int32_t current = -1; // code of the current string; -1 = none

    void restart(unsigned index) {
        out.put(clear, codeSize);
        literalLimit = literalLimit == 0 ? std::int32_t(clear) - 3 : std::int32_t(clear) - 2;
        codesSinceClear = 0;
        codeSize = initialCodeSize;
        if (dict)
            for (std::int32_t i = 0; i < tableCount; ++i) dict->slots[dict->slotOfCode[i]] = EmptySlot;
        tableCount = 0;
        threshold = std::min(std::int32_t(1u << codeSize) - std::int32_t(firstFree), capacity);
        current = std::int32_t(index);
    }
    void pushLiteral(unsigned index) {
        out.put(unsigned(current), codeSize);
        if (++codesSinceClear >= literalLimit) {
            restart(index);
            return;
        }
        current = std::int32_t(index);
    }
    void push(unsigned index) {
        if (current < 0) return restart(index);
        if (!compress) return pushLiteral(index);
        std::uint32_t key = std::uint32_t(current) << 8 | index;
        std::uint32_t slot = hashSlot(key);
        for (std::uint32_t e; (e = dict->slots[slot]) != EmptySlot; slot = (slot + 1) & (HashSlots - 1)) {
            if (e >> 12 == key) {
                current = std::int32_t(e & 0xFFF);
                return;
            }
        }
        out.put(unsigned(current), codeSize);
        ++codesSinceClear;
        if (tableCount >= threshold && !widen()) return restart(index);
        dict->slots[slot] = key << 12 | (firstFree + unsigned(tableCount));
        dict->slotOfCode[tableCount++] = std::uint16_t(slot);
        current = std::int32_t(index);
    }
    // False when the dictionary is full and must be reset.
    bool widen() {
        if (threshold >= capacity) {
            std::int32_t total = std::int32_t(firstFree) + capacity;
            if (std::int32_t(1u << codeSize) == total && total < GifMaxCodes) ++codeSize;
            return false;
        }
        ++codeSize;
        threshold = std::min(std::int32_t(1u << codeSize) - std::int32_t(firstFree), capacity);
        return true;
    }
    void finish() {
        if (current >= 0) {
            out.put(unsigned(current), codeSize);
        } else {
            out.put(clear, codeSize); // an image without pixels: clear, then end
        }
        out.put(end, codeSize);
        out.finish();
    }
};

void FreeLzwEncoder::operator()(LzwEncoder *e) const {
    if (e) freeBytes(e->dict);
    freeBytes(e);
}

LzwEncoderPtr lzwEncodeStart(int minCodeSize, bool compress, std::int32_t dictionarySize, ByteSink sink) {
    if (minCodeSize < 2 || minCodeSize > 8) return fail(ErrNoArgument);
    // Both records are large (staged output, hash slots), so they live on the heap.
    LzwEncoderPtr e(static_cast<LzwEncoder *>(allocBytes(sizeof(LzwEncoder))));
    if (!e) return fail(ErrOutOfMemory);
    new (e.get()) LzwEncoder();
    e->out.sink = sink;
    e->compress = compress;
    e->clear = 1u << minCodeSize;
    e->mask = std::uint8_t(e->clear - 1);
    e->end = e->clear + 1;
    e->firstFree = e->clear + 2;
    e->initialCodeSize = e->codeSize = unsigned(minCodeSize) + 1;
    if (compress) {
        std::int32_t size = std::min(std::max(std::int32_t(e->clear) * 2, dictionarySize), GifMaxCodes);
        e->capacity = size - std::int32_t(e->firstFree);
        e->dict = static_cast<Dictionary *>(allocBytes(sizeof(Dictionary)));
        if (!e->dict) return fail(ErrOutOfMemory);
        std::fill(std::begin(e->dict->slots), std::end(e->dict->slots), EmptySlot);
    }
    return e;
}

void lzwEncodePut(LzwEncoder *e, const std::uint8_t *indices, std::size_t n) {
    if (e->out.failed) return;
    for (std::size_t i = 0; i < n; ++i) e->push(indices[i] & e->mask);
}

bool lzwEncodeFinish(LzwEncoder *e) {
    e->finish();
    return !e->out.failed;
}

} // namespace tessel

// GIF LZW encoding of an 8-bit pixel block.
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
#include "codecs/gif_rows.h"
#include "dib/alloc.h"
#include "dib/dib.h"
#include "hostapi/error_state.h"

namespace tessel {

namespace {

// Packs codes least significant bit first and writes them as sub-blocks of 255 bytes, a shorter
// last one, and the terminator.
struct SubBlockWriter {
    static constexpr std::size_t BlocksPerWrite = 64;
    std::FILE *file = nullptr;
    std::uint64_t acc = 0;
    unsigned accBits = 0;
    std::size_t fill = 0;
    bool failed = false;
    std::uint8_t data[255 * BlocksPerWrite + 8];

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
            if (fill >= 255 * BlocksPerWrite) writeBlocks(fill / 255);
        }
    }
    // Writes the first count staged sub-blocks and moves the rest of the data to the front.
    void writeBlocks(std::size_t count) {
        std::uint8_t framed[256 * BlocksPerWrite];
        for (std::size_t i = 0; i < count; ++i) {
            framed[256 * i] = 255;
            std::memcpy(framed + 256 * i + 1, data + 255 * i, 255);
        }
        if (!failed && std::fwrite(framed, 1, 256 * count, file) != 256 * count) failed = true;
        std::size_t used = 255 * count;
        std::memmove(data, data + used, fill - used);
        fill -= used;
    }
    // Pads the last byte with zero bits and writes everything left plus the terminator.
    void finish() {
        while (accBits > 0) {
            data[fill++] = std::uint8_t(acc);
            acc >>= 8;
            accBits = accBits > 8 ? accBits - 8 : 0;
        }
        writeBlocks(fill / 255);
        std::uint8_t last[257];
        std::size_t n = 0;
        if (fill) {
            last[n++] = std::uint8_t(fill);
            std::memcpy(last + n, data, fill);
            n += fill;
        }
        last[n++] = 0;
        if (!failed && std::fwrite(last, 1, n, file) != n) failed = true;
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

struct Encoder {
    SubBlockWriter out;
    Dictionary *dict = nullptr;
    bool compress = false;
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

bool encodeRows(Encoder &e, const std::uint8_t *bits, std::int32_t width, std::int32_t height, bool interlaced) {
    std::uint32_t stride = dibStride(width, 8);
    std::uint8_t mask = std::uint8_t(e.clear - 1);
    forEachStreamRow(height, interlaced, [&](std::int32_t imageRow) {
        if (e.out.failed) return;
        const std::uint8_t *row = bits + std::size_t(height - 1 - imageRow) * stride;
        for (std::int32_t x = 0; x < width; ++x) e.push(row[x] & mask);
    });
    e.finish();
    if (e.out.failed) setError(ErrFileWrite);
    return !e.out.failed;
}

} // namespace

bool gifLzwEncode(const std::uint8_t *bits, std::int32_t width, std::int32_t height, int minCodeSize, std::FILE *file,
                  bool interlaced, bool compress, std::int32_t dictionarySize) {
    if (minCodeSize < 2 || minCodeSize > 8 || !file) {
        setError(ErrNoArgument);
        return false;
    }
    if (width < 0 || height < 0) {
        setError(ErrBadSize);
        return false;
    }
    if (width == 0) height = 0; // nothing to read; also keeps the stride rule out of play
    // Both records are large (staged output, hash slots), so they live on the heap.
    std::unique_ptr<Encoder, FreeBytes> e(static_cast<Encoder *>(allocBytes(sizeof(Encoder))));
    if (!e) {
        setError(ErrOutOfMemory);
        return false;
    }
    new (e.get()) Encoder();
    e->out.file = file;
    e->compress = compress;
    e->clear = 1u << minCodeSize;
    e->end = e->clear + 1;
    e->firstFree = e->clear + 2;
    e->initialCodeSize = e->codeSize = unsigned(minCodeSize) + 1;
    std::unique_ptr<Dictionary, FreeBytes> dict;
    if (compress) {
        std::int32_t size = std::min(std::max(std::int32_t(e->clear) * 2, dictionarySize), GifMaxCodes);
        e->capacity = size - std::int32_t(e->firstFree);
        dict.reset(static_cast<Dictionary *>(allocBytes(sizeof(Dictionary))));
        if (!dict) {
            setError(ErrOutOfMemory);
            return false;
        }
        std::fill(std::begin(dict->slots), std::end(dict->slots), EmptySlot);
        e->dict = dict.get();
    }
    return encodeRows(*e, bits, width, height, interlaced);
}

} // namespace tessel

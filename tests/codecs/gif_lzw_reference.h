// A deliberately plain LZW encoder used only to check the library's encoder: a dictionary of
// (start, length) windows into the index buffer, kept sorted by length and content, searched by
// binary search and grown by tail-shifting inserts; codes staged in a 300-byte buffer through
// copyBits and flushed as 255-byte sub-blocks. It is slow (O(dictionary) per new code) and
// exists so that the fast encoder's stream can be compared byte for byte.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace gifref {

// The dictionary size a GIF file gets unless its writer is told otherwise.
constexpr std::int32_t DefaultDictionarySize = 4095;

// Copies count bits from bit (srcByte, srcBit) of src to bit (dstByte, dstBit) of dst. Bits are
// numbered from the least significant bit of each byte upward, then into the next byte; bit
// offsets of 8 or more are folded into the byte offsets. Destination bits outside the run keep
// their values. A count of 0 or less copies nothing.
inline void copyBits(std::uint8_t *dst, std::size_t dstByte, std::size_t dstBit, const std::uint8_t *src,
                     std::size_t srcByte, std::size_t srcBit, std::int32_t count) {
    dstByte += dstBit >> 3;
    dstBit &= 7;
    srcByte += srcBit >> 3;
    srcBit &= 7;
    while (count > 0) {
        // The longest run that stays inside one source byte and one destination byte.
        unsigned n = unsigned(count);
        if (n > 8 - srcBit) n = unsigned(8 - srcBit);
        if (n > 8 - dstBit) n = unsigned(8 - dstBit);
        unsigned mask = (1u << n) - 1;
        unsigned value = (unsigned(src[srcByte]) >> srcBit) & mask;
        dst[dstByte] = std::uint8_t((dst[dstByte] & ~(mask << dstBit)) | (value << dstBit));
        count -= std::int32_t(n);
        srcBit += n;
        dstBit += n;
        srcByte += srcBit >> 3;
        srcBit &= 7;
        dstByte += dstBit >> 3;
        dstBit &= 7;
    }
}

struct LzwString {
    std::int32_t code;
    std::int32_t length;
    const std::uint8_t *start;
};

// Shorter strings first; equal lengths by their bytes as unsigned values.
inline int compareLzwStrings(const void *pa, const void *pb) {
    const auto &a = *static_cast<const LzwString *>(pa);
    const auto &b = *static_cast<const LzwString *>(pb);
    if (a.length != b.length) return a.length - b.length;
    for (std::int32_t i = 0; i < a.length; ++i)
        if (a.start[i] != b.start[i]) return a.start[i] < b.start[i] ? -1 : 1;
    return 0;
}

// Binary search of count sorted records for key: the equal record, or key inserted at its
// sorted position. The search keeps probing while a range of one record remains, so the
// insertion point is always between a smaller and a greater neighbour.
inline void *insertSorted(const void *key, void *array, std::int32_t *count, std::size_t recordSize,
                          int (*compare)(const void *, const void *)) {
    auto *base = static_cast<std::uint8_t *>(array);
    std::int32_t position = 0;
    if (*count > 0) {
        std::int32_t lo = 0, hi = *count - 1;
        for (;;) {
            std::int32_t probe = lo + (hi - lo) / 2;
            int c = compare(key, base + std::size_t(probe) * recordSize);
            if (c == 0) return base + std::size_t(probe) * recordSize;
            if (c < 0) {
                if (probe == lo) {
                    position = probe;
                    break;
                }
                hi = probe - 1;
            } else {
                if (probe == hi) {
                    position = probe + 1;
                    break;
                }
                lo = probe + 1;
            }
        }
    }
    std::uint8_t *at = base + std::size_t(position) * recordSize;
    std::memmove(at + recordSize, at, std::size_t(*count - position) * recordSize);
    std::memcpy(at, key, recordSize);
    ++*count;
    return at;
}

// Standard binary search; nullptr when absent.
inline const LzwString *findString(const LzwString &key, const LzwString *array, std::int32_t count) {
    std::int32_t lo = 0, hi = count - 1;
    while (lo <= hi) {
        std::int32_t mid = lo + (hi - lo) / 2;
        int c = compareLzwStrings(&key, &array[mid]);
        if (c == 0) return &array[mid];
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}

struct Stage {
    std::uint8_t bytes[300] = {};
    std::size_t bits = 0;
    std::vector<std::uint8_t> out;

    void put(std::int32_t code, unsigned size) {
        std::uint8_t le[4] = {std::uint8_t(code), std::uint8_t(code >> 8), std::uint8_t(code >> 16), 0};
        copyBits(bytes, 0, bits, le, 0, 0, std::int32_t(size));
        bits += size;
    }
    void flushFull() {
        if (bits / 8 < 255) return;
        out.push_back(255);
        out.insert(out.end(), bytes, bytes + 255);
        std::memset(bytes, 0, 255);
        std::size_t rest = bits - 2040;
        copyBits(bytes, 0, 0, bytes, 255, 0, std::int32_t(rest));
        std::memset(bytes + 255, 0, sizeof bytes - 255);
        bits = rest;
    }
    void finish() {
        flushFull();
        std::size_t n = (bits + 7) / 8;
        if (n) {
            out.push_back(std::uint8_t(n));
            out.insert(out.end(), bytes, bytes + n);
        }
        out.push_back(0);
    }
};

// The index buffer: image rows top to bottom (or in interlace pass order) from a bottom-up
// 8-bit pixel block.
inline std::vector<std::uint8_t> indexBuffer(const std::uint8_t *bits, std::int32_t width, std::int32_t height,
                                             bool interlaced) {
    std::vector<std::uint8_t> index;
    std::size_t stride = (std::size_t(width) + 3) & ~std::size_t(3);
    auto add = [&](std::int32_t r) {
        const std::uint8_t *row = bits + std::size_t(height - 1 - r) * stride;
        index.insert(index.end(), row, row + width);
    };
    if (!interlaced) {
        for (std::int32_t r = 0; r < height; ++r) add(r);
    } else {
        const std::int32_t first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int p = 0; p < 4; ++p)
            for (std::int32_t r = first[p]; r < height; r += step[p]) add(r);
    }
    return index;
}

inline std::vector<std::uint8_t> encode(const std::uint8_t *bits, std::int32_t width, std::int32_t height, int m,
                                        bool interlaced, bool compress, std::int32_t dictionarySize) {
    std::vector<std::uint8_t> index = indexBuffer(bits, width, height, interlaced);
    const std::int32_t clear = 1 << m, end = clear + 1, firstFree = clear + 2;
    const unsigned initialCodeSize = unsigned(m) + 1;
    unsigned codeSize = initialCodeSize;
    std::int32_t capacity = 0;
    if (compress) capacity = std::min(std::max(1 << (m + 1), dictionarySize), 4096) - firstFree;
    std::vector<LzwString> dict(std::size_t(std::max(capacity, 1)));
    Stage stage;
    bool haveCurrent = false;
    LzwString current{};
    std::int32_t literalLimit = 0, codesSinceClear = 0, tableCount = 0, threshold = 0;
    for (std::size_t i = 0; i < index.size(); ++i) {
        const std::int32_t p = index[i];
        for (;;) {
            if (!haveCurrent) {
                stage.put(clear, codeSize);
                literalLimit = literalLimit == 0 ? clear - 3 : clear - 2;
                codesSinceClear = 0;
                codeSize = initialCodeSize;
                tableCount = 0;
                threshold = std::min((1 << codeSize) - firstFree, capacity);
                current = {p, 1, &index[i]};
                haveCurrent = true;
                break;
            }
            LzwString candidate{0, current.length + 1, current.start};
            if (compress) {
                if (const LzwString *found = findString(candidate, dict.data(), tableCount)) {
                    current = {found->code, candidate.length, candidate.start};
                    break;
                }
            }
            stage.put(current.code, codeSize);
            ++codesSinceClear;
            stage.flushFull();
            if (!compress) {
                if (codesSinceClear >= literalLimit) {
                    haveCurrent = false;
                    continue;
                }
                current = {p, 1, &index[i]};
                break;
            }
            if (tableCount >= threshold) {
                if (threshold >= capacity) {
                    std::int32_t total = firstFree + capacity;
                    if ((1 << codeSize) == total && total < 4096) ++codeSize;
                    haveCurrent = false;
                    continue;
                }
                ++codeSize;
                threshold = std::min((1 << codeSize) - firstFree, capacity);
            }
            candidate.code = firstFree + tableCount;
            insertSorted(&candidate, dict.data(), &tableCount, sizeof(LzwString), compareLzwStrings);
            current = {p, 1, &index[i]};
            break;
        }
    }
    if (haveCurrent) {
        stage.put(current.code, codeSize);
    } else {
        stage.put(clear, codeSize);
    }
    stage.put(end, codeSize);
    stage.finish();
    return stage.out;
}

} // namespace gifref

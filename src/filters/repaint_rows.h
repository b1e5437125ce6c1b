// The 24-bit loop of repaint: every pixel whose colour is the source of a pair takes the colour
// of the last such pair (a kernel table, simd/cpu.h), and the pair list made ready for finding
// colours that the kernels share with the other pixel formats' loop (filters/repaint.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/dib.h"
#include "filters/filters.h"
#include "simd/cpu.h"

namespace tessel {

// Up to IndexedPairs pairs are found through a small hash on the stack (one probe per colour
// instead of a walk of the list); longer lists are searched in order.
constexpr unsigned IndexBits = 10;
constexpr std::int32_t IndexSlots = 1 << IndexBits;
constexpr std::int32_t IndexedPairs = IndexSlots / 2;
constexpr std::size_t GreenBlueWords = 65536 / 64;

struct PairIndex {
    std::uint16_t slot[IndexSlots]; // pair index + 1, 0 = empty
};

inline unsigned slotOf(std::uint32_t colour) { return (colour * 0x9E3779B1u) >> (32 - IndexBits); }

struct RepaintOp;

// Rewrites `pixels` consecutive 24-bit pixels starting at p (any alignment); touches no byte
// outside them.
using RepaintRowKernel = void (*)(const RepaintOp &op, std::uint8_t *p, std::size_t pixels);

struct RepaintOp {
    const RepaintPair *pairs;
    std::int32_t count;
    bool lastWins;
    const PairIndex *index;         // nullptr: search the list
    const std::uint64_t *greenBlue; // GreenBlueWords words: bit g + 256 b set for every source
    RepaintRowKernel kernel;        // for 24-bit rows

    // Whether a 24-bit pixel (blue, green, red bytes) may match: its green and blue appear
    // together in some source.
    bool mayMatch(const std::uint8_t *p) const {
        unsigned key = p[1] | unsigned(p[0]) << 8;
        return greenBlue[key >> 6] >> (key & 63) & 1;
    }

    const RepaintPair *find(ColourRef colour) const {
        if (index) {
            for (unsigned s = slotOf(colour.value); index->slot[s]; s = (s + 1) & (IndexSlots - 1))
                if (pairs[index->slot[s] - 1].from.value == colour.value) return &pairs[index->slot[s] - 1];
            return nullptr;
        }
        const RepaintPair *found = nullptr;
        for (std::int32_t i = 0; i < count; ++i) {
            if (pairs[i].from.value != colour.value) continue;
            found = &pairs[i];
            if (!lastWins) break;
        }
        return found;
    }

    bool operator()(std::uint8_t &r, std::uint8_t &g, std::uint8_t &b) const {
        const RepaintPair *p = find(ColourRef{std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16});
        if (!p) return false;
        r = std::uint8_t(p->to.value);
        g = std::uint8_t(p->to.value >> 8);
        b = std::uint8_t(p->to.value >> 16);
        return true;
    }

    void row24(std::uint8_t *p, std::size_t pixels) const { kernel(*this, p, pixels); }
};

void repaintRowsPortable(const RepaintOp &op, std::uint8_t *p, std::size_t pixels);
#if TESSEL_X86
void repaintRowsAvx2(const RepaintOp &op, std::uint8_t *p, std::size_t pixels);
#elif TESSEL_NEON
void repaintRowsNeon(const RepaintOp &op, std::uint8_t *p, std::size_t pixels);
#endif

// Every kernel of the target, fastest first; the portable one is last and always supported.
inline constexpr KernelInfo<RepaintRowKernel> RepaintRowKernels[] = {
#if TESSEL_X86
    {"avx2", repaintRowsAvx2, avx2Supported},
#elif TESSEL_NEON
    {"neon", repaintRowsNeon, neonSupported},
#endif
    {"portable", repaintRowsPortable, alwaysSupported},
};

// repaintDib with the given kernel for 24-bit rows (the tests run every kernel through it).
bool repaintDibWith(DibHandle *dib, const RepaintPair *pairs, std::int32_t count, RepaintRowKernel kernel);

} // namespace tessel

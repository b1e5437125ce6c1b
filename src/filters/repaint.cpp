#include <algorithm>
#include <iterator>

#include "core/error.h"
#include "filters/filters.h"
#include "filters/for_each_color.h"

namespace tessel {
namespace {

// Up to IndexedPairs pairs are found through a small hash on the stack (one probe per colour
// instead of a walk of the list); longer lists are searched in order.
constexpr unsigned IndexBits = 10;
constexpr std::int32_t IndexSlots = 1 << IndexBits;
constexpr std::int32_t IndexedPairs = IndexSlots / 2;

struct PairIndex {
    std::uint16_t slot[IndexSlots]; // pair index + 1, 0 = empty
};

unsigned slotOf(std::uint32_t colour) { return (colour * 0x9E3779B1u) >> (32 - IndexBits); }

// lastWins: a later pair with the same source colour replaces an earlier one in the index.
void buildIndex(PairIndex &index, const RepaintPair *pairs, std::int32_t count, bool lastWins) {
    std::fill(std::begin(index.slot), std::end(index.slot), std::uint16_t(0));
    for (std::int32_t i = 0; i < count; ++i) {
        unsigned s = slotOf(pairs[i].from);
        while (index.slot[s] && pairs[index.slot[s] - 1].from != pairs[i].from) s = (s + 1) & (IndexSlots - 1);
        if (!index.slot[s] || lastWins) index.slot[s] = std::uint16_t(i + 1);
    }
}

struct RepaintOp {
    const RepaintPair *pairs;
    std::int32_t count;
    bool lastWins;
    const PairIndex *index; // nullptr: search the list

    const RepaintPair *find(std::uint32_t colour) const {
        if (index) {
            for (unsigned s = slotOf(colour); index->slot[s]; s = (s + 1) & (IndexSlots - 1))
                if (pairs[index->slot[s] - 1].from == colour) return &pairs[index->slot[s] - 1];
            return nullptr;
        }
        const RepaintPair *found = nullptr;
        for (std::int32_t i = 0; i < count; ++i) {
            if (pairs[i].from != colour) continue;
            found = &pairs[i];
            if (!lastWins) break;
        }
        return found;
    }

    bool operator()(std::uint8_t &r, std::uint8_t &g, std::uint8_t &b) const {
        const RepaintPair *p = find(std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16);
        if (!p) return false;
        r = std::uint8_t(p->to);
        g = std::uint8_t(p->to >> 8);
        b = std::uint8_t(p->to >> 16);
        return true;
    }
};

} // namespace

bool repaintDib(DibHandle *dib, const RepaintPair *pairs, std::int32_t count) {
    if (!dib) return fail(ErrNoImage);
    if (count < 0 || (count > 0 && !pairs)) return fail(ErrNoArgument);
    // 24-bit pixels apply every matching pair in list order, so the last one decides.
    bool lastWins = dibHeader(dib).biBitCount == 24;
    PairIndex index;
    bool indexed = count <= IndexedPairs;
    if (indexed) buildIndex(index, pairs, count, lastWins);
    forEachColor(dib, RepaintOp{pairs, count, lastWins, indexed ? &index : nullptr});
    return true;
}

} // namespace tessel

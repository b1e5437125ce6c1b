/*
 * Repaints a bitmap's colours from a list of source and target pairs. The list is checked, then
 * turned into a probe index when it is short enough and into a green-blue bitmap for 24-bit
 * images. Both go to forEachColor with the row kernel as one RepaintOp.
 */
#include <algorithm>
#include <iterator>

#include "core/error.h"
#include "filters/filters.h"
#include "filters/for_each_color.h"
#include "filters/repaint_rows.h"
#include "simd/cpu.h"

namespace tessel {
namespace {

// Sets the bit for key g + 256 b of each source, the key mayMatch reads from pixel bytes 1 and 0;
// e.g. 0x00FF2010 gives key 0xFF20 = 65312, word 1020, bit 32.
void buildGreenBlue(std::uint64_t *bits, const RepaintPair *pairs, std::int32_t count) {
    std::fill(bits, bits + GreenBlueWords, std::uint64_t(0));
    for (std::int32_t i = 0; i < count; ++i) {
        unsigned key = (pairs[i].from.value >> 8) & 0xFFFF;
        bits[key >> 6] |= std::uint64_t(1) << (key & 63);
    }
}

// lastWins: a later pair with the same source colour replaces an earlier one in the index.
void buildIndex(PairIndex &index, const RepaintPair *pairs, std::int32_t count, bool lastWins) {
    std::fill(std::begin(index.slot), std::end(index.slot), std::uint16_t(0));
    for (std::int32_t i = 0; i < count; ++i) {
        unsigned s = slotOf(pairs[i].from.value);
        while (index.slot[s] && pairs[index.slot[s] - 1].from != pairs[i].from) s = (s + 1) & (IndexSlots - 1);
        // Probing stops at an empty slot or at the slot of the same colour; a duplicate replaces
        // the earlier pair only when lastWins.
        if (!index.slot[s] || lastWins) index.slot[s] = std::uint16_t(i + 1);
    }
}

} // namespace

bool repaintDib(DibHandle *dib, const RepaintPair *pairs, std::int32_t count) {
    return repaintDibWith(dib, pairs, count, chosenKernel<RepaintRowKernels>());
}

bool repaintDibWith(DibHandle *dib, const RepaintPair *pairs, std::int32_t count, RepaintRowKernel kernel) {
    if (!dib) return fail(ErrNoImage);
    if (count < 0 || (count > 0 && !pairs)) return fail(ErrNoArgument);
    // 24-bit pixels apply every matching pair in list order, so the last one decides.
    bool lastWins = dibHeader(dib).biBitCount == 24;
    PairIndex index;
    // At most 512 pairs fill half the 1024 slots, so every probe ends at an empty slot.
    bool indexed = count <= IndexedPairs;
    if (indexed) buildIndex(index, pairs, count, lastWins);
    std::uint64_t greenBlue[GreenBlueWords];
    if (lastWins) buildGreenBlue(greenBlue, pairs, count);
    forEachColor(dib, RepaintOp{pairs, count, lastWins, indexed ? &index : nullptr, greenBlue, kernel});
    return true;
}

} // namespace tessel

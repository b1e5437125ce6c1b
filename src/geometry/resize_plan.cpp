#include "geometry/resize_plan.h"

#include <algorithm>
#include <cstring>

#include "core/error.h"

namespace tessel {

namespace {

std::uint32_t gcd(std::uint32_t a, std::uint32_t b) {
    while (b != 0) {
        std::uint32_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

void addTap(Taps &t, std::uint32_t index, std::uint32_t weight) {
    if (weight == 0) return;
    if (t.count++ == 0) t.first = index, t.head = weight;
    t.tail = weight;
}

// The 16-bit form, by the same rule with shifts of 16 and more and multipliers below 2^16.
void halvesFor(std::uint64_t largest, std::uint32_t d, Divider *out) {
    if (largest >= (1u << 16)) return;
    for (unsigned shift = 16; shift < 32; ++shift) {
        std::uint64_t power = 1ull << shift, mul = (power + d - 1) / d, e = mul * d - power;
        if (mul >= (1u << 16)) return;
        if (largest * e < power) {
            out->halves = true, out->mul16 = std::uint16_t(mul), out->shift16 = shift - 16;
            return;
        }
    }
}

} // namespace

Scale scaleFor(std::uint32_t n, std::uint32_t m) {
    std::uint32_t g = gcd(m, n);
    Scale sc{m / g, n / g, 0, 0, 0};
    sc.d = std::max(sc.p, sc.q);
    sc.s = std::min(sc.p, sc.q);
    sc.h = sc.d >> 1;
    return sc;
}

// With mul = ceil(2^shift / d) and e = mul * d - 2^shift (0 <= e < d): v * mul / 2^shift =
// v / d + v * e / (d * 2^shift), so for v = q * d + r (r <= d - 1) the floor is still q
// whenever v * e < 2^shift. The shift is the smallest for which that holds at the largest v.
bool dividerFor(const Scale &sc, Divider *out) {
    if (sc.d > (1u << 24)) return false; // 255 * d + h must fit a 32-bit sum
    std::uint64_t largest = 255ull * sc.d + sc.h;
    for (unsigned shift = 0; shift < 64; ++shift) {
        std::uint64_t power = 1ull << shift, mul = (power + sc.d - 1) / sc.d, e = mul * sc.d - power;
        if (mul > UINT32_MAX) return false;
        if (largest * e < power) {
            *out = {mul, shift, largest * mul <= UINT32_MAX, sc.h};
            halvesFor(largest, sc.d, out);
            return true;
        }
    }
    return false;
}

void enlargeTaps(const Scale &sc, std::uint32_t n, std::uint32_t m, Taps *taps) {
    std::uint32_t i = 0, f = 0; // position k * s as i * d + f, advanced without dividing
    for (std::uint32_t k = 0; k < m; ++k) {
        Taps t{0, 0, 0, 0};
        addTap(t, i, i + 1 < n ? sc.d - f : sc.d);
        if (i + 1 < n) addTap(t, i + 1, f);
        taps[k] = t;
        for (f += sc.s; f >= sc.d; f -= sc.d) ++i;
    }
}

void reduceTaps(const Scale &sc, std::uint32_t m, Taps *taps) {
    std::uint64_t counter = sc.d;
    std::uint32_t at = 0;
    for (std::uint32_t k = 0; k < m; ++k) {
        Taps t{0, 0, 0, 0};
        counter -= sc.d;
        if (k > 0) addTap(t, at++, std::uint32_t(counter));
        for (counter += sc.s; counter < sc.d; counter += sc.s) addTap(t, at++, sc.s);
        addTap(t, at, std::uint32_t(sc.d - counter + sc.s));
        taps[k] = t;
    }
}

void packPairs(const Taps *taps, std::uint32_t m, std::uint32_t pairs, std::uint32_t s, std::uint32_t *out) {
    for (std::uint32_t k = 0; k < m; ++k, out += 4 * pairs) {
        const Taps &t = taps[k];
        std::memset(out, 0, sizeof *out * 4 * pairs);
        for (std::uint32_t j = 0; j < t.count; ++j) {
            std::uint32_t w = j == 0 ? t.head : j + 1 == t.count ? t.tail : s;
            for (std::uint32_t c = 0; c < 4; ++c) out[j / 2 * 4 + c] |= w << (j % 2 * 16);
        }
    }
}

bool planResizePass(std::uint32_t n, std::uint32_t m, bool across, ResizePass *out) {
    out->sc = scaleFor(n, m);
    out->fast = dividerFor(out->sc, &out->div);
    out->taps = allocArray<Taps>(m, false);
    if (!out->taps) return fail(ErrOutOfMemory);
    if (out->sc.p > out->sc.q)
        enlargeTaps(out->sc, n, m, out->taps.get());
    else
        reduceTaps(out->sc, m, out->taps.get());
    if (out->fast && out->div.halves && out->sc.p == 1 && out->sc.q > 1) out->factor = out->sc.q;
    if (!across || !out->fast) return true;
    std::uint32_t most = 0;
    for (std::uint32_t k = 0; k < m; ++k) most = std::max(most, out->taps[k].count);
    if (out->sc.d < (1u << 15)) out->pairs = (most + 1) / 2;
    out->lineBytes = 3 * std::size_t(n) + ResizePairReach * out->pairs + ResizePairSlack;
    if (!out->pairs) return true;
    out->pairWeights = allocArray<std::uint32_t>(std::size_t(m) * out->pairs * 4, false);
    if (!out->pairWeights) return fail(ErrOutOfMemory);
    packPairs(out->taps.get(), m, out->pairs, out->sc.s, out->pairWeights.get());
    return true;
}

} // namespace tessel

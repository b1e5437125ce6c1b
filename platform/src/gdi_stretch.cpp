// Mapping of destination pixels to source pixels, and the stretch modes:
// sampling (COLORONCOLOR, and every mode when not shrinking), AND / OR of the
// covered pixels (BLACKONWHITE / WHITEONBLACK) and area averaging (HALFTONE).
#include "gdi_stretch.h"

#include <algorithm>

namespace tessel::platform {
namespace {

/* a * b / c rounded down, for non-negative values whose product may pass
 * 64 bits. */
int64_t mulDiv(int64_t a, int64_t b, int64_t c) { return int64_t((__int128(a) * b) / c); }

// Rounds up by adding c - 1 before dividing; the 128-bit product keeps that sum from overflowing.
int64_t mulDivUp(int64_t a, int64_t b, int64_t c) { return int64_t((__int128(a) * b + c - 1) / c); }

// Channel 0 is red, 1 green and 2 blue in 0x00RRGGBB.
uint32_t channel(uint32_t rgb, int c) { return rgb >> (16 - 8 * c) & 0xFF; }

struct Range {
    int32_t low, high;
};

// A shrinking axis uses the whole covered source range; otherwise the range is the single sampled
// pixel.
Range rowRange(const AxisMap &axis, size_t i, bool spread) {
    if (spread) return Range{axis.low[i], axis.high[i]};
    return Range{axis.sample[i], axis.sample[i] + 1};
}

// Nearest-pixel path: reads one source row, once per drawn column, and converts through rgb only
// when the two formats' raw values differ in meaning.
void sampleRow(const StretchSource &source, const AxisMap &cols, int32_t sy, uint32_t *out) {
    const Surface &s = *source.surface;
    const uint8_t *row = rowAt(s, sy);
    for (size_t c = 0; c < cols.count(); ++c) {
        uint32_t raw = readRaw(row, cols.sample[c], s.bitCount);
        out[c] = source.sameFormat ? raw : source.dstCodec->fromRgb(source.srcCodec->toRgb(raw));
    }
}

// BLACKONWHITE starts from white and ANDs, so any dark covered pixel darkens the result;
// WHITEONBLACK starts from black and ORs. An axis that does not shrink contributes only its
// sampled pixel.
void combineRow(const StretchSource &source, const AxisMap &cols, const AxisMap &rows, size_t i, uint32_t *out) {
    const Surface &s = *source.surface;
    bool isAnd = source.mode == BLACKONWHITE;
    Range ys = rowRange(rows, i, rows.shrinks());
    for (size_t c = 0; c < cols.count(); ++c) {
        Range xs = rowRange(cols, c, cols.shrinks());
        uint32_t acc = isAnd ? 0xFFFFFF : 0;
        for (int32_t y = ys.low; y < ys.high; ++y) {
            const uint8_t *row = rowAt(s, y);
            for (int32_t x = xs.low; x < xs.high; ++x) {
                uint32_t rgb = source.srcCodec->toRgb(readRaw(row, x, s.bitCount));
                acc = isAnd ? acc & rgb : acc | rgb;
            }
        }
        out[c] = source.dstCodec->fromRgb(acc);
    }
}

// Each drawn pixel is a mean of the covered source pixels, weighted on each axis by overlap. The
// span of source columns used by all drawn columns is converted to rgb once per source row. Each
// column averages its slice, and the rows are then averaged by their weights. Channels are rounded
// to nearest and capped at 255.
void halftoneRow(const StretchSource &source, const AxisMap &cols, const AxisMap &rows, size_t i, uint32_t *out) {
    const Surface &s = *source.surface;
    size_t n = cols.count();
    int32_t spanLow = *std::min_element(cols.low.begin(), cols.low.end());
    int32_t spanHigh = *std::max_element(cols.high.begin(), cols.high.end());
    std::vector<uint32_t> rgbRow(size_t(spanHigh - spanLow));
    std::vector<double> acc(3 * n, 0.0);
    double rowWeights = 0;
    for (int32_t y = rows.low[i]; y < rows.high[i]; ++y) {
        int64_t wy = rows.weight(i, y);
        // A row with no overlap is skipped so it adds nothing to the row weights.
        if (wy <= 0) continue;
        const uint8_t *row = rowAt(s, y);
        for (int32_t x = spanLow; x < spanHigh; ++x)
            rgbRow[size_t(x - spanLow)] = source.srcCodec->toRgb(readRaw(row, x, s.bitCount));
        for (size_t c = 0; c < n; ++c) {
            double sum[3] = {0, 0, 0}, weights = 0;
            for (int32_t x = cols.low[c]; x < cols.high[c]; ++x) {
                double wx = double(cols.weight(c, x));
                uint32_t rgb = rgbRow[size_t(x - spanLow)];
                for (int k = 0; k < 3; ++k) sum[k] += wx * channel(rgb, k);
                weights += wx;
            }
            for (int k = 0; k < 3; ++k) acc[3 * c + size_t(k)] += double(wy) * (weights > 0 ? sum[k] / weights : 0);
        }
        rowWeights += double(wy);
    }
    for (size_t c = 0; c < n; ++c) {
        uint32_t rgb = 0;
        for (int k = 0; k < 3; ++k) {
            double mean = rowWeights > 0 ? acc[3 * c + size_t(k)] / rowWeights : 0;
            rgb |= uint32_t(std::min(255.0, mean + 0.5)) << (16 - 8 * k);
        }
        out[c] = source.dstCodec->fromRgb(rgb);
    }
}

} // namespace

// Both intervals are in 1/D source pixels: the drawn pixel covers [cover, cover + S) and source
// pixel k covers [(k - srcStart) * D, + D). Example: D = 2, S = 3, cover 0 gives [0, 3); source
// pixel 1 covers [2, 4), so the weight is 1.
int64_t AxisMap::weight(size_t i, int32_t k) const {
    int64_t start = cover[i], end = cover[i] + srcExtent;
    int64_t pixelStart = (k - srcStart) * dstExtent, pixelEnd = pixelStart + dstExtent;
    return std::max<int64_t>(0, std::min(end, pixelEnd) - std::max(start, pixelStart));
}

// Works in 64 bits so that extents near the int32 limits cannot overflow. Samples outside the
// source are skipped before the first drawn coordinate and end the loop after it, which keeps the
// drawn run contiguous. Example: D = 2, S = 4, src 0: pixel 0 samples 4 / 4 = 1 and covers [0, 2);
// pixel 1 samples 12 / 4 = 3 and covers [2, 4).
AxisMap mapAxis(int32_t dst, int32_t dstExtent, int32_t src, int32_t srcExtent, int32_t dstLimit, int32_t srcLimit) {
    AxisMap m;
    int64_t D = dstExtent < 0 ? -int64_t(dstExtent) : dstExtent;
    int64_t S = srcExtent < 0 ? -int64_t(srcExtent) : srcExtent;
    int64_t dLeft = dstExtent < 0 ? int64_t(dst) + dstExtent : dst;
    int64_t sLeft = srcExtent < 0 ? int64_t(src) + srcExtent : src;
    bool flip = (dstExtent < 0) != (srcExtent < 0);
    bool hasSource = srcLimit >= 0;
    m.dstExtent = D;
    m.srcExtent = S;
    m.srcStart = sLeft;
    // An empty destination extent draws nothing; with a source, so does an empty source extent.
    if (D == 0 || (hasSource && S == 0)) return m;
    int64_t first = std::max<int64_t>(0, -dLeft), end = std::min<int64_t>(D, int64_t(dstLimit) - dLeft);
    for (int64_t j = first; j < end; ++j) {
        // Mirroring changes which source interval a destination pixel takes, not where that pixel
        // is drawn.
        int64_t jj = flip ? D - 1 - j : j;
        int64_t sample = hasSource ? sLeft + mulDiv(2 * jj + 1, S, 2 * D) : 0;
        if (hasSource && (sample < 0 || sample >= srcLimit)) {
            if (!m.sample.empty()) break;
            continue;
        }
        if (m.sample.empty()) m.dstFirst = int32_t(dLeft + j);
        int64_t low = sLeft + mulDiv(jj, S, D), high = sLeft + mulDivUp(jj + 1, S, D);
        m.sample.push_back(int32_t(sample));
        m.low.push_back(int32_t(std::max<int64_t>(0, low)));
        // Ranges are clipped to the source surface; without a source, high is 0.
        m.high.push_back(int32_t(hasSource ? std::min<int64_t>(srcLimit, high) : 0));
        m.cover.push_back(jj * S);
    }
    return m;
}

// HALFTONE averages only when some axis changes size; at 1:1 it samples. BLACKONWHITE and
// WHITEONBLACK combine only when an axis shrinks, and every other case samples.
void stretchRow(const StretchSource &source, const AxisMap &cols, const AxisMap &rows, size_t i, uint32_t *out) {
    if (source.mode == HALFTONE && (cols.srcExtent != cols.dstExtent || rows.srcExtent != rows.dstExtent)) {
        halftoneRow(source, cols, rows, i, out);
        return;
    }
    bool combine = (source.mode == BLACKONWHITE || source.mode == WHITEONBLACK) && (cols.shrinks() || rows.shrinks());
    if (combine)
        combineRow(source, cols, rows, i, out);
    else
        sampleRow(source, cols, rows.sample[i], out);
}

} // namespace tessel::platform

/* How destination pixels of a block transfer map to source pixels, per axis.
 *
 * A rectangle given with a negative extent covers [start + extent, start);
 * the picture is mirrored along an axis when the destination and source
 * extents there have opposite signs.  Destination pixel j of an extent of D
 * covers the source interval [j * S / D, (j + 1) * S / D) of an extent of S
 * (mirrored: of pixel D - 1 - j); it samples the pixel under the interval's
 * centre.  Only destination pixels inside the destination surface, and whose
 * sample lies inside the source surface, are drawn: both are contiguous. */
#ifndef TESSEL_PLATFORM_GDI_STRETCH_H
#define TESSEL_PLATFORM_GDI_STRETCH_H

#include "gdi_surface.h"

#include <cstdint>
#include <vector>

namespace tessel::platform {

struct AxisMap {
    int32_t dstFirst = 0;                 // first destination coordinate drawn
    std::vector<int32_t> sample;          // per drawn coordinate: the source coordinate sampled
    std::vector<int32_t> low, high;       // per drawn coordinate: covered source range, clipped
    std::vector<int64_t> cover;           // per drawn coordinate: interval start in 1/D units
    int64_t dstExtent = 0, srcExtent = 0; // D and S
    int64_t srcStart = 0;                 // absolute source coordinate of the interval origin

    size_t count() const { return sample.size(); }
    bool shrinks() const { return srcExtent > dstExtent; }
    /* Overlap of source pixel k with the interval of drawn coordinate i,
     * in units of 1/D source pixels. */
    int64_t weight(size_t i, int32_t k) const;
};

/* Maps one axis; with no source (srcLimit < 0) every destination coordinate
 * inside [0, dstLimit) is drawn. */
AxisMap mapAxis(int32_t dst, int32_t dstExtent, int32_t src, int32_t srcExtent, int32_t dstLimit, int32_t srcLimit);

/* Fills `out` (one dest raw value per drawn column of row i of `rows`) from
 * the source by the stretch mode. */
struct StretchSource {
    const Surface *surface;
    PixelCodec *srcCodec;
    PixelCodec *dstCodec;
    bool sameFormat;
    int mode;
};
void stretchRow(const StretchSource &source, const AxisMap &cols, const AxisMap &rows, size_t i, uint32_t *out);

} // namespace tessel::platform

#endif

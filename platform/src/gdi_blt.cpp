// Block transfers: BitBlt, StretchBlt and PatBlt between surfaces of any
// depth.  The source is brought to the destination's pixel values first
// (unchanged when both share a format), then every pixel is combined with
// the destination and the brush by the raster operation's truth table.
#include "entry_guard.h"
#include "gdi_rop.h"
#include "gdi_stretch.h"

#include <cstdlib>
#include <cstring>

using namespace tessel::platform;

namespace tessel::platform {
namespace {

struct Transfer {
    HDC dst;
    int32_t x, y, width, height;
    HDC src;
    int32_t xSrc, ySrc, widthSrc, heightSrc;
    uint32_t rop;
};

/* A private copy of a surface, for a transfer within one surface. */
struct Snapshot {
    Surface surface;
    ~Snapshot() { std::free(surface.bits); }
};

bool takeSnapshot(Snapshot &snap, const Surface &s) {
    snap.surface = s;
    size_t bytes = size_t(s.stride) * size_t(s.height);
    snap.surface.bits = static_cast<uint8_t *>(std::malloc(bytes ? bytes : 1));
    if (!snap.surface.bits) return false;
    std::memcpy(snap.surface.bits, s.bits, bytes);
    return true;
}

/* SRCCOPY between surfaces of one byte-aligned format, source columns in
 * order: whole runs of bytes. */
bool copiesBytes(const StretchSource &source, const AxisMap &cols, const AxisMap &rows, uint8_t code, int bitCount) {
    if (code != 0xCC || !source.sameFormat || bitCount % 8 != 0) return false;
    if (source.mode != COLORONCOLOR && rows.srcExtent != rows.dstExtent) return false;
    for (size_t c = 1; c < cols.count(); ++c) {
        if (cols.sample[c] != cols.sample[c - 1] + 1) return false;
    }
    return true;
}

void combineRow(Surface &d, int32_t y, const AxisMap &cols, uint8_t code, uint32_t pattern, const uint32_t *source) {
    uint8_t *row = rowAt(d, y);
    uint32_t mask = rawMask(d.bitCount);
    bool readsDst = ropUsesDestination(code);
    for (size_t c = 0; c < cols.count(); ++c) {
        int32_t x = cols.dstFirst + int32_t(c);
        uint32_t dv = readsDst ? readRaw(row, x, d.bitCount) : 0;
        writeRaw(row, x, d.bitCount, ropApply(code, pattern, source ? source[c] : 0, dv) & mask);
    }
}

BOOL transfer(const Transfer &t, int mode) {
    Surface *d = dcSurface(t.dst);
    uint8_t code = ropIndex(t.rop);
    bool usesSource = ropUsesSource(code);
    const Surface *s = usesSource ? dcSurface(t.src) : nullptr;
    if (!d || (usesSource && !s)) return FALSE;
    HBRUSH brush = t.dst->brush;
    if (ropUsesPattern(code) && brush->style == BS_NULL) return TRUE; // a hollow brush paints nothing
    AxisMap cols = mapAxis(t.x, t.width, t.xSrc, t.widthSrc, d->width, s ? s->width : -1);
    AxisMap rows = mapAxis(t.y, t.height, t.ySrc, t.heightSrc, d->height, s ? s->height : -1);
    if (cols.count() == 0 || rows.count() == 0) return TRUE;
    Snapshot snap;
    if (s && s->bits == d->bits) {
        if (!takeSnapshot(snap, *s)) return FALSE;
        s = &snap.surface;
    }
    PixelCodec srcCodec, dstCodec;
    codecInit(dstCodec, *d);
    if (s) codecInit(srcCodec, *s);
    uint32_t pattern = dstCodec.fromRgb(rgbFromColorref(brush->color));
    StretchSource source{s, &srcCodec, &dstCodec, s && sameFormat(*s, *d), mode};
    bool bytes = s && copiesBytes(source, cols, rows, code, d->bitCount);
    std::vector<uint32_t> values(s ? cols.count() : 0);
    for (size_t r = 0; r < rows.count(); ++r) {
        int32_t y = rows.dstFirst + int32_t(r);
        if (bytes) {
            size_t pixel = d->bitCount / 8;
            std::memcpy(rowAt(*d, y) + size_t(cols.dstFirst) * pixel,
                        rowAt(*s, rows.sample[r]) + size_t(cols.sample[0]) * pixel, cols.count() * pixel);
            continue;
        }
        if (s) stretchRow(source, cols, rows, r, values.data());
        combineRow(*d, y, cols, code, pattern, s ? values.data() : nullptr);
    }
    return TRUE;
}

} // namespace
} // namespace tessel::platform

extern "C" {

/* An unscaled transfer; negative sizes on both sides cover the same pixels
 * unmirrored, as GDI does. */
WINAPI_EXPORT BOOL WINAPI BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                                 DWORD rop) try {
    if (!dcIsLive(dst) || (src && !dcIsLive(src)) || failInjected("BitBlt")) return FALSE;
    return transfer(Transfer{dst, x, y, width, height, src, xSrc, ySrc, width, height, rop}, COLORONCOLOR);
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT BOOL WINAPI StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                                     int widthSrc, int heightSrc, DWORD rop) try {
    if (!dcIsLive(dst) || (src && !dcIsLive(src)) || failInjected("StretchBlt")) return FALSE;
    return transfer(Transfer{dst, x, y, width, height, src, xSrc, ySrc, widthSrc, heightSrc, rop}, dst->stretchMode);
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) try {
    if (!dcIsLive(hdc) || ropUsesSource(ropIndex(rop))) return FALSE;
    return transfer(Transfer{hdc, x, y, width, height, nullptr, 0, 0, width, height, rop}, COLORONCOLOR);
}
ENTRY_GUARD(FALSE)

} // extern "C"

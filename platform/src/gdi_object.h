/* Internal records of the GDI part of the platform layer.
 *
 * Every GDI object (bitmap, brush, pen, palette, font) starts with a
 * GdiObject header and is entered in one registry while it lives, so a handle
 * that was never issued or is already deleted is recognised and refused
 * instead of being dereferenced.  Device contexts and windows are registered
 * the same way.  Other parts of the layer (fonts, USER) create their objects
 * with gdiRegister and give the header a destroy function. */
#ifndef TESSEL_PLATFORM_GDI_OBJECT_H
#define TESSEL_PLATFORM_GDI_OBJECT_H

#include "tessel/platform/gdi.h"

#include <cstdint>

/* What the other libraries of the layer (USER, WinINet) and its tests call of this one's
 * internals; everything else stays inside the library that defines it. */
#if defined(__GNUC__)
#define PLATFORM_INTERNAL __attribute__((visibility("default")))
#else
#define PLATFORM_INTERNAL
#endif

namespace tessel::platform {

enum class Kind : uint32_t {
    Pen = OBJ_PEN,
    Brush = OBJ_BRUSH,
    Dc = OBJ_DC,
    Palette = OBJ_PAL,
    Font = OBJ_FONT,
    Bitmap = OBJ_BITMAP,
    Window = 0x100,
};

struct GdiObject {
    Kind kind;
    bool stock;     // stock objects are never freed
    int selections; // device contexts it is selected into
    void (*destroy)(GdiObject *self);
    int (*describe)(const GdiObject *self, int bytes, void *out); // GetObjectA
};

/* Registry of live objects; lookup returns null for an unknown address or
 * one of another kind.  Registering fails (false, ERROR_NOT_ENOUGH_MEMORY)
 * only when the registry cannot grow: the caller then frees the object, as
 * when it could not be allocated. */
bool gdiRegister(void *object, Kind kind) noexcept;
void gdiUnregister(void *object);
bool gdiIsLive(const void *object, Kind kind);
GdiObject *gdiLookup(HGDIOBJ object); // any GDI object kind

/* True when the test switch (TesselPlatformFailCall) says this call of
 * `function` fails. */
bool failInjected(const char *function);

/* A rectangle of pixels in one of the DIB layouts.  Row y counts from the top
 * as displayed; rowAt hides bottom-up storage. */
struct Surface {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 0;
    bool topDown = false;
    uint32_t stride = 0;
    uint8_t *bits = nullptr;
    uint32_t colorCount = 0; // entries in colors (bit counts 1, 4, 8)
    RGBQUAD colors[256] = {};
    uint32_t masks[3] = {0, 0, 0}; // red, green, blue (bit counts 16, 32)
};

inline uint8_t *rowAt(const Surface &s, int32_t y) {
    int32_t stored = s.topDown ? y : s.height - 1 - y;
    return s.bits + static_cast<size_t>(stored) * s.stride;
}

} // namespace tessel::platform

/* The handle records.  Each starts with its header. */
struct TesselBitmap {
    tessel::platform::GdiObject head;
    tessel::platform::Surface surface;
    bool dibSection;               // made by CreateDIBSection: bmBits reported
    BITMAPINFOHEADER header;       // as given to CreateDIBSection
    struct TesselDc *selectedInto; // the one DC it is selected into, if any
};

struct TesselBrush {
    tessel::platform::GdiObject head;
    UINT style; // BS_SOLID or BS_NULL
    COLORREF color;
};

struct TesselPen {
    tessel::platform::GdiObject head;
    UINT style; // PS_SOLID or PS_NULL
    int width;
    COLORREF color;
};

struct TesselPalette {
    tessel::platform::GdiObject head;
    uint32_t count;
    PALETTEENTRY entries[256];
};

/* A device context: a memory DC draws into its selected bitmap, a window DC
 * into its window's client surface; a screen DC (GetDC(NULL)) into nothing. */
struct TesselDc {
    enum class Type { Memory, Window, Screen };
    Type type;
    HWND window;    // window DCs
    HBITMAP bitmap; // memory DCs: the selected bitmap (never null)
    HBRUSH brush;
    HPEN pen;
    HFONT font;
    HPALETTE palette;
    int stretchMode;
    COLORREF textColor;
    COLORREF bkColor;
    int bkMode;
    POINT brushOrigin;
    void *text; // room for the text part of the layer
};

namespace tessel::platform {

/* The pixels a DC draws into, or null when it has none (screen DC, window
 * destroyed). */
PLATFORM_INTERNAL Surface *dcSurface(HDC dc);
bool dcIsLive(HDC dc);

/* Bit count a bitmap compatible with the DC gets. */
int dcCompatibleBitCount(HDC dc);

/* The colour a system colour index (COLOR_WINDOW...) stands for, as used by
 * FillRect with a brush value of index + 1. */
PLATFORM_INTERNAL COLORREF sysColor(int index);

} // namespace tessel::platform

#endif

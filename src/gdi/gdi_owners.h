// Owners of the platform objects the bridge makes within one call, so that every path
// releases them, in the order GDI wants: deselect, then delete the context, then the bitmap.
#pragma once

#include "tessel/platform.h"

namespace tessel {

struct OwnedDc {
    HDC dc = nullptr;
    ~OwnedDc() {
        if (dc) DeleteDC(dc);
    }
};

struct OwnedBitmap {
    HBITMAP bitmap = nullptr;
    ~OwnedBitmap() {
        if (bitmap) DeleteObject(bitmap);
    }
};

// A bitmap selected into a DC; the DC's previous bitmap goes back on destruction.
struct Selection {
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
    ~Selection() {
        if (previous) SelectObject(dc, previous);
    }
};

} // namespace tessel

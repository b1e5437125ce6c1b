/* Stock objects and the defaults a new device context starts with. */
#ifndef TESSEL_PLATFORM_GDI_STOCK_H
#define TESSEL_PLATFORM_GDI_STOCK_H

#include "gdi_object.h"

namespace tessel::platform {

HGDIOBJ stockObject(int which); // null for an unknown or absent one
HBITMAP stockBitmap();          // the 1 x 1 monochrome default bitmap
HPALETTE stockPalette();        // DEFAULT_PALETTE, the 20 static colours

/* Makes a header for a new object of the kind, not yet registered. */
GdiObject objectHeader(Kind kind, void (*destroy)(GdiObject *), int (*describe)(const GdiObject *, int, void *));

/* Counts one more or one less DC using the object; the last release of an
 * object deleted while selected frees it. */
void objectRetain(HGDIOBJ object);
void objectRelease(HGDIOBJ object);

/* Registers and returns a new bitmap record owning the surface. */
HBITMAP bitmapAdopt(const Surface &surface, bool dibSection, const BITMAPINFOHEADER *header);

} // namespace tessel::platform

#endif

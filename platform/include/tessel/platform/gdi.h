/* Platform layer: GDI.  Device contexts, bitmaps and DIB sections are real
 * pixel memory; every call reports failure by a zero or null result, as the
 * callers expect.  Ownership follows GDI: a bitmap selected into a device
 * context cannot be deleted or selected elsewhere, and deleting a device
 * context leaves its bitmap to the caller. */
#ifndef TESSEL_PLATFORM_GDI_H
#define TESSEL_PLATFORM_GDI_H

#include "tessel/platform/types.h"

/* Raster operations: bits 16-23 are the truth table over pattern, source and
 * destination; the low word is the customary encoding and is ignored. */
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
#define NOMIRRORBITMAP 0x80000000u
#define CAPTUREBLT 0x40000000u

/* Stretch modes. */
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

/* Object types (GetObjectType, GetCurrentObject). */
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10

/* Stock objects. */
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

/* Brush and pen styles. */
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define PS_SOLID 0
#define PS_NULL 5

/* Background modes. */
#define TRANSPARENT 1
#define OPAQUE 2

/* GetDeviceCaps indices. */
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define RC_BITBLT 0x0001
#define RC_PALETTE 0x0100
#define RC_DI_BITMAP 0x0080
#define RC_STRETCHBLT 0x0800

#define GDI_ERROR 0xFFFFFFFFu
#define HGDI_ERROR ((HANDLE)(intptr_t)-1)

PLATFORM_EXTERN_C_BEGIN

/* Device contexts. */
WINAPI_EXPORT HDC WINAPI CreateCompatibleDC(HDC hdc);
WINAPI_EXPORT BOOL WINAPI DeleteDC(HDC hdc);
WINAPI_EXPORT HDC WINAPI GetDC(HWND hwnd);
WINAPI_EXPORT int WINAPI ReleaseDC(HWND hwnd, HDC hdc);
WINAPI_EXPORT HWND WINAPI WindowFromDC(HDC hdc);
WINAPI_EXPORT BOOL WINAPI GetClientRect(HWND hwnd, RECT *rect);
WINAPI_EXPORT int WINAPI GetDeviceCaps(HDC hdc, int index);
WINAPI_EXPORT int WINAPI SetStretchBltMode(HDC hdc, int mode);
WINAPI_EXPORT int WINAPI GetStretchBltMode(HDC hdc);
WINAPI_EXPORT COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
WINAPI_EXPORT COLORREF WINAPI GetTextColor(HDC hdc);
WINAPI_EXPORT COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
WINAPI_EXPORT COLORREF WINAPI GetBkColor(HDC hdc);
WINAPI_EXPORT int WINAPI SetBkMode(HDC hdc, int mode);
WINAPI_EXPORT int WINAPI GetBkMode(HDC hdc);
WINAPI_EXPORT BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, POINT *previous);
WINAPI_EXPORT COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
WINAPI_EXPORT COLORREF WINAPI GetPixel(HDC hdc, int x, int y);

/* Objects. */
WINAPI_EXPORT HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object);
WINAPI_EXPORT BOOL WINAPI DeleteObject(HGDIOBJ object);
WINAPI_EXPORT HGDIOBJ WINAPI GetStockObject(int which);
WINAPI_EXPORT HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
WINAPI_EXPORT DWORD WINAPI GetObjectType(HGDIOBJ object);
WINAPI_EXPORT int WINAPI GetObjectA(HGDIOBJ object, int bytes, LPVOID out);

/* Bitmaps. */
WINAPI_EXPORT HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section,
                                              DWORD offset);
WINAPI_EXPORT HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height);
WINAPI_EXPORT HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void *bits);

/* Brushes and pens. */
WINAPI_EXPORT HBRUSH WINAPI CreateSolidBrush(COLORREF color);
WINAPI_EXPORT HPEN WINAPI CreatePen(int style, int width, COLORREF color);

/* Palettes. */
WINAPI_EXPORT HPALETTE WINAPI CreatePalette(const LOGPALETTE *palette);
WINAPI_EXPORT HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE palette, BOOL background);
WINAPI_EXPORT UINT WINAPI RealizePalette(HDC hdc);
WINAPI_EXPORT UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY *entries);

/* Block transfers and filling. */
WINAPI_EXPORT BOOL WINAPI BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
WINAPI_EXPORT BOOL WINAPI StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                                     int widthSrc, int heightSrc, DWORD rop);
WINAPI_EXPORT BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
WINAPI_EXPORT BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
WINAPI_EXPORT int WINAPI FillRect(HDC hdc, const RECT *rect, HBRUSH brush);

PLATFORM_EXTERN_C_END

#endif

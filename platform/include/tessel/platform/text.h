/* Platform layer: fonts and text.  Text drawn by the ANSI functions is code
 * page 932 (Shift-JIS), converted for display; glyphs come from FreeType with
 * the font fontconfig finds for the requested face, so Japanese text shows
 * even where the requested face is absent. */
#ifndef TESSEL_PLATFORM_TEXT_H
#define TESSEL_PLATFORM_TEXT_H

#include "tessel/platform/types.h"

#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
#define SHIFTJIS_CHARSET 128
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2

typedef struct tagLOGFONTA {
    LONG lfHeight; /* < 0: character (em) height; > 0: cell height; 0: default */
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA;

typedef struct tagTEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
} TEXTMETRICA;

PLATFORM_EXTERN_C_BEGIN

WINAPI_EXPORT HFONT WINAPI CreateFontIndirectA(const LOGFONTA *font);
WINAPI_EXPORT HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                       DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                                       DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face);
/* Draws `length` bytes of text with the DC's font (DEFAULT_GUI_FONT when
 * none is selected) and text colour, the top left of the text cell at
 * (x, y); in OPAQUE mode the cell is first filled with the background
 * colour. */
WINAPI_EXPORT BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int length);
WINAPI_EXPORT BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, SIZE *size);
WINAPI_EXPORT BOOL WINAPI GetTextMetricsA(HDC hdc, TEXTMETRICA *metrics);

PLATFORM_EXTERN_C_END

#endif

/* The one contract between the tessel plug-in and any scripting host.
 *
 * A host builds a HostCallInfo for every call and hands it to an export; the
 * export pulls its script arguments through the callbacks, in order, and
 * answers through the return value, the fetched variables, resultValue and
 * resultText.  Return values: positive = a host error number (the host's own,
 * or 6 for a variable of the wrong type), 0 = success, -1 = failure with the
 * reason in the error word (ts_TesselError), -N = the number N for the script. */
#ifndef TESSEL_HOST_H
#define TESSEL_HOST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { HOST_TYPE_STRING = 2, HOST_TYPE_DOUBLE = 3, HOST_TYPE_INT = 4 };
enum { HOST_RESULT_TEXT_BYTES = 64 };

typedef struct HostVariable {
    int16_t type;   /* type word: 4 = integer elements (int32_t) */
    int16_t flags;  /* host-private */
    int32_t count;  /* elements in the first dimension */
    int32_t count2; /* elements in the second dimension; 0 = one-dimensional */
    int32_t size;   /* bytes of storage at data, kept by the host */
    void *data;     /* first element */
} HostVariable;

typedef struct HostScreen HostScreen; /* defined with the device-context bridge */
typedef struct HostCallInfo HostCallInfo;

struct HostCallInfo {
    int32_t *errorCode;          /* the host's error number; non-zero once a fetch failed */
    HostVariable **lastVariable; /* the variable fetched last */
    int32_t *currentScreenId;
    int32_t *resultValue;                       /* a second integer result */
    char *resultText;                           /* result text, HOST_RESULT_TEXT_BYTES (64) bytes */
    void *(*fetchVariable)(HostCallInfo *call); /* address of the value */
    int32_t (*fetchInt)(HostCallInfo *call);
    int32_t (*fetchIntOr)(HostCallInfo *call, int32_t fallback); /* fallback if omitted */
    char *(*fetchString)(HostCallInfo *call);
    char *(*fetchStringOr)(HostCallInfo *call, char *fallback);
    int32_t (*resizeVariable)(HostCallInfo *call, HostVariable *var, int32_t bytes, int32_t reserved); /* 0 = ok */
    HostScreen *(*lookupScreen)(HostCallInfo *call, int32_t id);
    void *host; /* host-private context */
};

#if defined(_WIN32)
#define TS_EXPORT __declspec(dllexport)
#define TS_CALL __stdcall
#else
#define TS_EXPORT __attribute__((visibility("default")))
#define TS_CALL
#endif

/* Every export has this one signature; the three trailing integers are ignored. */
typedef int32_t(TS_CALL *TsExport)(HostCallInfo *call, int32_t, int32_t, int32_t);

#define TS_DECLARE(name) TS_EXPORT int32_t TS_CALL name(HostCallInfo *call, int32_t, int32_t, int32_t)

/* information and errors */
TS_DECLARE(ts_TesselError);
TS_DECLARE(ts_TesselErrorClear);
TS_DECLARE(ts_TesselVersion);
TS_DECLARE(ts_TesselBeta);
TS_DECLARE(ts_PointerOf);
/* detection and generic load */
TS_DECLARE(ts_GetImageType);
TS_DECLARE(ts_ToDIB);
/* handles */
TS_DECLARE(ts_CreateDIB);
TS_DECLARE(ts_CopyDIB);
TS_DECLARE(ts_DeleteDIB);
/* inspection and cut */
TS_DECLARE(ts_HeadDIB);
TS_DECLARE(ts_GetDIB);
TS_DECLARE(ts_PaletteDIB);
TS_DECLARE(ts_PixelDIB);
TS_DECLARE(ts_CutDIB);
/* run-length encoding */
TS_DECLARE(ts_DIBtoRLE);
TS_DECLARE(ts_RLEtoDIB);
TS_DECLARE(ts_IsRLE);
/* conversion */
TS_DECLARE(ts_DIBto24Bit);
TS_DECLARE(ts_DIBto16Bit);
TS_DECLARE(ts_DIBto16BitEx);
TS_DECLARE(ts_DIBto8Bit);
TS_DECLARE(ts_ColorDIB);
/* geometry */
TS_DECLARE(ts_ResizeDIB);
TS_DECLARE(ts_TurnDIB);
TS_DECLARE(ts_TurnDIBex);
TS_DECLARE(ts_PasteDIB);
/* colour filters */
TS_DECLARE(ts_TableDIB);
TS_DECLARE(ts_ContrastDIB);
TS_DECLARE(ts_GammaDIB);
TS_DECLARE(ts_ShadeDIB);
TS_DECLARE(ts_ToneDIB);
TS_DECLARE(ts_GrayDIB);
TS_DECLARE(ts_RepaintDIB);
TS_DECLARE(ts_ReplaceDIB);
/* BMP */
TS_DECLARE(ts_BMPtoDIB);
TS_DECLARE(ts_DIBtoBMP);
/* JPEG */
TS_DECLARE(ts_JPGtoDIB);
TS_DECLARE(ts_DIBtoJPG);
/* PNG */
TS_DECLARE(ts_PNGtoDIB);
TS_DECLARE(ts_DIBtoPNG);
TS_DECLARE(ts_DIBtoPNGex);
TS_DECLARE(ts_PNGAtoDIB);
TS_DECLARE(ts_InfoPNG);
/* GIF */
TS_DECLARE(ts_GIFtoDIB);
TS_DECLARE(ts_GIFtoDIBex);
TS_DECLARE(ts_DIBtoGIF);
TS_DECLARE(ts_DIBtoGIFex);
TS_DECLARE(ts_DIBtoGIFAni);
/* device contexts */
TS_DECLARE(ts_DCtoDIB);
TS_DECLARE(ts_DIBtoDC);
TS_DECLARE(ts_DIBtoDCex);
TS_DECLARE(ts_DIBtoDCex2);
/* beyond the original set: generic load at a size */
TS_DECLARE(ts_ToDIBex);

#undef TS_DECLARE

#ifdef __cplusplus
}
#endif

#endif

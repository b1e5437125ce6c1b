/* The codes a failed call leaves in the library's error word (ts_TesselError).
 * A code is 0xG000N: the group G names the area, N the reason within it.
 * Codes, names and meanings live in the one table below; everything else is made from it. */
#ifndef TESSEL_ERRORS_H
#define TESSEL_ERRORS_H

// Each X(name, code, meaning) row feeds every expansion below: the C++ enum, the C enum and the
// row table. A new code therefore needs only a row here. Codes must stay distinct, since findError
// returns the first row that matches. Reading a code: ErrPngNoAlpha is 0x90002, which is group 9,
// reason 2.
#define TESSEL_ERROR_CODES(X)                                                                                          \
    X(ErrNone, 0x00000, "nothing recorded")                                                                            \
    X(ErrFileOpen, 0x10001, "a file cannot be opened for reading or created for writing")                              \
    X(ErrFileRead, 0x10002, "read error, or the file ended before the data did")                                       \
    X(ErrFileWrite, 0x10003, "write error")                                                                            \
    X(ErrUnsupportedType, 0x10004, "no image type that can be loaded")                                                 \
    X(ErrNoFileName, 0x10005, "no file name given")                                                                    \
    X(ErrFileSeek, 0x10006, "a seek within the file failed")                                                           \
    X(ErrNoArgument, 0x20001, "a required record, buffer, frame list or device context is missing")                    \
    X(ErrBufferTooSmall, 0x20002, "a buffer is smaller than the data; the needed sizes are reported")                  \
    X(ErrNoTurn, 0x20003, "the turn amount is a multiple of four quarter turns")                                       \
    X(ErrNoFrames, 0x20004, "an animation was given no frames")                                                        \
    X(ErrOutOfMemory, 0x30001, "an allocation failed")                                                                 \
    X(ErrBadCompression, 0x40001, "compression not allowed for the bit count")                                         \
    X(ErrNoImageSize, 0x40002, "compressed DIB without biSizeImage")                                                   \
    X(ErrBadBitCount, 0x40003, "bit count not 0, 1, 4, 8, 16, 24 or 32")                                               \
    X(ErrBadSize, 0x40004, "width not positive, or height 0")                                                          \
    X(ErrTopDownRle, 0x40005, "compressed DIB with top-down rows")                                                     \
    X(ErrRleEncode, 0x50001, "RLE compression produced no data")                                                       \
    X(ErrRleDecode, 0x50002, "RLE expansion failed")                                                                   \
    X(ErrRleBitCount, 0x50003, "bit count unsuitable for RLE")                                                         \
    X(ErrNoImage, 0x50004, "no image")                                                                                 \
    X(ErrNoPalette, 0x50005, "the image has more than 8 bits per pixel and so no palette")                             \
    X(ErrPasteOutside, 0x50006, "the paste position lies outside the destination image")                               \
    X(ErrNotBmp, 0x60001, "the file does not start with \"BM\"")                                                       \
    X(ErrBmpHeader, 0x60002, "BMP header size neither 40 nor 12")                                                      \
    X(ErrBmpSize, 0x60003, "BMP width or height 0")                                                                    \
    X(ErrBmpCompression, 0x60004, "BMP compression not allowed for its bit count")                                     \
    X(ErrBmpTopDownRle, 0x70001, "compressed BMP stored top-down")                                                     \
    X(ErrBmpRleSize, 0x70002, "compressed BMP whose data size cannot be determined")                                   \
    X(ErrJpeg, 0x80001, "the JPEG library reported an error")                                                          \
    X(ErrPng, 0x90001, "the PNG library reported an error")                                                            \
    X(ErrPngNoAlpha, 0x90002, "a PNG without an 8- or 16-bit alpha channel")                                           \
    X(ErrStretchBlt, 0xa0001, "the stretching copy between device contexts failed")                                    \
    X(ErrStretchMode, 0xa0002, "the stretch mode cannot be set")                                                       \
    X(ErrDibSection, 0xa0003, "the DIB section cannot be created")                                                     \
    X(ErrMemoryDc, 0xa0004, "the memory device context cannot be created")                                             \
    X(ErrSelectBitmap, 0xa0005, "the DIB section cannot be selected into the memory device context")                   \
    X(ErrBitBlt, 0xa0006, "the unscaled block copy failed")                                                            \
    X(ErrNotGif, 0xb0001, "the file starts with neither \"GIF87a\" nor \"GIF89a\"")                                    \
    X(ErrBadGifBlock, 0xb0002, "a GIF block before the first image is not allowed")

#ifdef __cplusplus
namespace tessel {
// Expands each row to "name = code," so the enum's values are the table's codes; the meaning is
// dropped. The macro is undefined right after use, so the name stays free for the C branch and
// does not reach includers.
#define TESSEL_ERROR_ENUM(name, code, text) name = code,
// Fixed to int so the values match the 32-bit error word and ErrorRow's code field.
enum ErrorCode : int { TESSEL_ERROR_CODES(TESSEL_ERROR_ENUM) };
#undef TESSEL_ERROR_ENUM

// One row per code, pairing the code with its name as text and its meaning, for messages and
// lookup.
struct ErrorRow {
    int code;
    const char *name;
    const char *meaning;
};
// #name turns the identifier into text, so ErrJpeg gives the row {0x80001, "ErrJpeg", "the JPEG
// library reported an error"}.
#define TESSEL_ERROR_ROW(name, code, text) {code, #name, text},
// Holds the 40 rows in the macro's order. inline constexpr lets every translation unit that
// includes the header share one definition.
inline constexpr ErrorRow errorRows[] = {TESSEL_ERROR_CODES(TESSEL_ERROR_ROW)};
#undef TESSEL_ERROR_ROW

// The row of a code, or null when the code is not one of the library's.
inline const ErrorRow *findError(int code) {
    // A straight search over the rows. Code 0 finds the ErrNone row rather than null, so a caller
    // must test the code itself to tell "nothing recorded" from an error.
    for (const ErrorRow &e : errorRows)
        if (e.code == code) return &e;
    return nullptr;
}
} // namespace tessel
#else
// C has no namespace or typed enum here, so the same names become an unnamed enum at file scope. C
// gets no row table and no findError.
#define TESSEL_ERROR_ENUM(name, code, text) name = code,
enum { TESSEL_ERROR_CODES(TESSEL_ERROR_ENUM) };
#undef TESSEL_ERROR_ENUM
#endif

#endif

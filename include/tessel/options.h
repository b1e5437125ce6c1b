/* The option bits and words scripts pass to the exports, by name. A script holds them as plain
 * integers (its info arrays' flag elements, a conversion's dither and palette words, a paste's
 * mode); these are their meanings, and the library, its tests and its documentation name them
 * from here. The export layer turns a script's word into the workers' typed requests. */
#ifndef TESSEL_OPTIONS_H
#define TESSEL_OPTIONS_H

#ifdef __cplusplus
namespace tessel {
#define TESSEL_OPTION_BITS(name) enum name : unsigned
#define TESSEL_OPTION_WORDS(name) enum name : int
#else
#define TESSEL_OPTION_BITS(name) enum name
#define TESSEL_OPTION_WORDS(name) enum name
#endif

/* Element 0 of a GIF info array: what a file says (reader) or what to write (writer). */
TESSEL_OPTION_BITS(GifFlag){
    GifPlaced = 0x1,               /* the image does not cover its logical screen exactly */
    GifTransparent = 0x8,          /* a transparent colour is given */
    GifBackground = 0x10,          /* a background colour is given (the file has a global table) */
    GifInterlaced = 0x80,          /* rows in the four-pass interlace order */
    GifBackgroundIndex = 0x10000,  /* background is a colour-table index, not a colour */
    GifTransparentIndex = 0x20000, /* transparent is a colour-table index, not a colour */
    GifDictionaryGiven = 0x80000,  /* writer: dictionarySize bounds the LZW dictionary */
    GifNoCompression = 0x100000,   /* writer: literal codes only */
    GifMinColourBits = 0x200000,   /* minColourBits is given */
};

/* Element 0 of a PNG info array: the extended writer's options, the query's request and
 * result bits. */
TESSEL_OPTION_BITS(PngFlag){
    PngCompressionLevel = 0x1,    /* element 1, the zlib level, is given */
    PngFilter = 0x2,              /* element 2, the row filters, is given */
    PngGamma = 0x4,               /* element 3, gamma x 100000 (gAMA) */
    PngTransparent = 0x8,         /* element 4, a transparent colour (tRNS) */
    PngBackground = 0x10,         /* element 5, a background colour (bKGD) */
    PngComment = 0x20,            /* a "Comment" text chunk */
    PngCommentCompressed = 0x40,  /* the comment compressed (zTXt) */
    PngInterlaced = 0x80,         /* Adam7 */
    PngTime = 0x100,              /* a time stamp (tIME) */
    PngBackgroundIndex = 0x10000, /* background is a palette index, not a colour */
    PngTransparentIndex = 0x20000 /* transparent is a palette index, not a colour */
};

/* A conversion's dither word: a kernel, plus how two passes are blended; any other word is
 * DitherFloydSteinberg in one pass. */
TESSEL_OPTION_WORDS(DitherOption){
    DitherSimple = 1,
    DitherFloydSteinberg = 2,
    DitherJarvisJudiceNinke = 3,
    DitherBlendAfterClamp = 0x100,  /* two passes, blended after clamping */
    DitherBlendBeforeClamp = 0x200, /* two passes, blended before clamping */
    DitherNone = 0x100000,          /* no error diffusion (this word alone) */
};

/* The 8-bit reduction's palette word: its low byte 1 weighs the box extents; its second byte
 * chooses a box's colour (the middle of the box when neither). */
TESSEL_OPTION_WORDS(PaletteOption){
    PaletteWeighExtents = 0x1,
    PaletteMeanOfCells = 0x100,
    PaletteMeanByPixels = 0x200,
};

/* How a paste combines source and destination; any other mode copies. */
TESSEL_OPTION_WORDS(PasteMode){PasteCopy, PasteBlend, PasteColourKey, PasteEdgeFade, PasteAlphaMask};

#undef TESSEL_OPTION_BITS
#undef TESSEL_OPTION_WORDS
#ifdef __cplusplus
} /* namespace tessel */
#endif

#endif

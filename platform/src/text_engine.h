// The FreeType side of the text part: faces, their metrics at a pixel size,
// and rendered glyphs.  All calls are serialised inside.
#ifndef TESSEL_PLATFORM_TEXT_ENGINE_H
#define TESSEL_PLATFORM_TEXT_ENGINE_H

#include "text_font.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace tessel::platform {

/* Opens (once) face `index` of the font file; null when it cannot be read. */
FontFace *openFace(const char *file, int index);
/* The face fontconfig picks for the pattern (substitutions applied to it);
 * null when none can be opened. */
FontFace *matchFace(FcPattern *pattern);
/* The em size in pixels that gives a text cell `cellHeight` pixels high. */
int emForCellHeight(FontFace *face, int cellHeight);
void faceMetrics(FontFace *face, int pixelSize, int &ascent, int &descent);
/* The glyph of a character at the font's size, from its face or, when the
 * face lacks it, from a face fontconfig finds for it.  The reference stays
 * valid for the life of the process. */
const GlyphImage &glyphFor(const TesselFont &font, char32_t c);

} // namespace tessel::platform

#endif

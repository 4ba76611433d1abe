/* Bitmap fonts: 256 glyphs, a character map and metrics. */
#ifndef QUOLA_FONT_H
#define QUOLA_FONT_H

#include <stdint.h>
#include "bitmap.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FontGlyph {
    int16_t y_offset;  /* added to the line's y */
    int16_t x_offset;  /* added to the pen x */
    int16_t advance;   /* pen movement after the glyph */
    Bitmap bitmap;     /* the glyph image; pixels null for an empty glyph */
} FontGlyph;

typedef struct Font {
    char* name;             /* owned copy of the name used to load the font */
    char* source;           /* text stored after the magic of a font file, or null */
    int32_t baseline;       /* first line's glyph row starts at y + baseline - height + 2 */
    int32_t height;         /* pixel height; <= 0 draws nothing */
    int32_t line_spacing;   /* distance between text lines */
    uint8_t char_map[256];  /* glyph index of each character code */
    FontGlyph glyphs[256];
    Bitmap atlas;           /* OpenGL only: one texture holding every glyph */
} Font;

/* SetTextLayout flags. */
#define QUO_TEXT_RIGHT  0x1  /* each line right-aligned, x its right edge */
#define QUO_TEXT_CENTER 0x8  /* each line centred on x (when not right-aligned) */

#ifdef __cplusplus
}
#endif

#endif

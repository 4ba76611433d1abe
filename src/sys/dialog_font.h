// The dialog engine's built-in bitmap font: fixed cells of 6 x 13 pixels, a 5 x 9 glyph
// for every Latin-1 character (accented letters composed from a base and its accent;
// control codes show as a box), drawn into 32-bit pixel buffers (internal to src/sys).
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int kDialogFontAdvance = 6;   // every character's width, spacing included
inline constexpr int kDialogFontHeight = 13;   // line height
inline constexpr int kDialogGlyphCellRows = 13;

// The 13 cell rows of a character, bit 4 the leftmost of 5 pixels.
void DialogGlyphRows(uint8_t code, uint8_t rows[kDialogGlyphCellRows]);

// A target of 0xAARRGGBB pixels and the clip rectangle drawing stays inside.
struct PixelTarget {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int clip_x0 = 0, clip_y0 = 0, clip_x1 = 0, clip_y1 = 0;  // x0 <= x < x1
};

// Draws n Latin-1 characters with the cell's top-left corner at (x, y).
void DialogDrawText(PixelTarget& target, int x, int y, const char* text, size_t n, uint32_t color);

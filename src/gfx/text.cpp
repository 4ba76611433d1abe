// Text measuring, line breaking and drawing with bitmap fonts: colour codes
// ("|RRGGBB"), wrapping at spaces, line feeds and the three alignments.
#include <cstring>

#include "base/host.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"

namespace {

// Lays out and draws a string with a bitmap font whose glyph advances give every width. A draw
// first splits the text into the shared layout array, then walks those lines, shifting each by its
// own width for alignment and changing colour as codes are met. Flags and wrap width come from the
// graphics state, so they must be set before the draw they should affect. Measuring is separate:
// it uses neither the layout nor the wrap width.
constexpr int32_t kMaxLines = 1024;
constexpr int32_t kNoWrap = 65535;

// Holds offsets into the caller's string, not a copy, so a line means something only together with
// the text it was broken from.
struct TextLine {
    int32_t start;  // first character
    int32_t end;    // one past the last character
    int32_t width;
};

// Fixed arrays: drawing allocates nothing.
struct TextLayout {
    TextLine lines[kMaxLines];
    int32_t count;
} layout;

// The character must arrive as uint8_t: a plain char may be signed, and bytes above 127 would then
// index char_map with a negative number.
inline int32_t Advance(const Font& font, uint8_t c) { return font.glyphs[font.char_map[c]].advance; }

// The position of the bar closing the colour code that opens at pos, or -1.
inline int32_t ClosingBar(const char* text, int32_t pos) {
    const char* bar = std::strchr(text + pos + 1, '|');
    return bar ? static_cast<int32_t>(bar - text) : -1;
}

// Sum of advances from pos up to the first space (or the end), colour codes skipped.
int32_t WordWidth(const Font& font, const char* text, int32_t pos) {
    int32_t w = 0;
    for (; text[pos] != 0 && text[pos] != ' '; ++pos) {
        if (text[pos] == '|') {
            pos = ClosingBar(text, pos);
            // An unclosed code hides the rest of the text, so the width so far is the result.
            if (pos < 0) break;
        }
        w += Advance(font, static_cast<uint8_t>(text[pos]));
    }
    return w;
}

int32_t HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// The colour of the code at the bar at pos; digits past the text's end count as 0.
void ApplyColourCode(const char* text, int32_t pos) {
    // Starts at zero so that a code cut short by the end of the text still gives a defined colour.
    // For "|FF8000" the pairs are 255, 128 and 0, giving 1.0, about 0.502 and 0.0.
    int32_t digits[6] = {};
    for (int32_t i = 0, p = pos + 1; i < 6 && text[p] != 0; ++i, ++p) digits[i] = HexDigit(text[p]);
    const float r = static_cast<float>(digits[0] * 16 + digits[1]) / 255.0f;
    const float g = static_cast<float>(digits[2] * 16 + digits[3]) / 255.0f;
    const float b = static_cast<float>(digits[4] * 16 + digits[5]) / 255.0f;
    // Deliberate: docs/deliberate-behaviours.md#codes-no-tint-software
    (core_interface.SetColor ? core_interface.SetColor : SetColor)(r, g, b);
}

void BreakLines(const Font& font, const char* text) {
    // A wrap width of 1 or less means no wrapping.
    const int32_t wrap = gfx.wrap_width <= 1 ? kNoWrap : gfx.wrap_width;
    layout.count = 1;
    TextLine* line = &layout.lines[0];
    *line = TextLine{0, 0, 0};
    int32_t w = 0;
    auto new_line = [&](int32_t end, int32_t next_start) {
        // Closes the current line before testing for room, so when the array is full the last line
        // is still complete and only the text after it is dropped.
        line->end = end;
        line->width = w;
        w = 0;
        if (layout.count >= kMaxLines) return false;
        line = &layout.lines[layout.count++];
        *line = TextLine{next_start, next_start, 0};
        return true;
    };
    int32_t i = 0;
    while (text[i] != 0) {
        // Deliberate: docs/deliberate-behaviours.md#words-never-split
        if (text[i] == ' ' && WordWidth(font, text, i + 1) + w >= wrap) {
            // The space belongs to neither line and its advance is not counted. With a limit of
            // 100 and 60 used, a next word of 40 moves down, since reaching the limit is enough;
            // one of 39 stays.
            if (!new_line(i, i + 1)) return;
            ++i;
            continue;
        }
        if (text[i] == '|') {
            const int32_t bar = ClosingBar(text, i);
            if (bar < 0) {
                i = static_cast<int32_t>(std::strlen(text));  // the code runs to the end
                break;
            }
            i = bar;
        }
        w += Advance(font, static_cast<uint8_t>(text[i]));
        // Looks one character ahead, so the current one is already in the width. In "ab\ncd" the
        // break comes at index 1: the first line is 0 to 2, the next starts at 3.
        if (text[i + 1] == '\n') {
            if (!new_line(i + 1, i + 2)) return;
            i += 2;
            // Each further feed closes an empty line of width 0, so "a\n\nb" gives three lines.
            while (text[i] == '\n') {
                if (!new_line(i, i + 1)) return;
                ++i;
            }
            continue;
        }
        ++i;
    }
    // The last line has no break to close it; empty text ends up as one line of width 0.
    line->end = i;
    line->width = w;
}

}  // namespace

// Adds up the whole string as a single row, whatever the wrap width.
int32_t MeasureTextString(Font* font, const char* text) {
    if (!font || !text) return 0;
    int32_t w = 0;
    for (int32_t i = 0; text[i] != 0; ++i) {
        if (text[i] == '|') {
            i = ClosingBar(text, i);
            if (i < 0) break;
        }
        w += Advance(*font, static_cast<uint8_t>(text[i]));
    }
    return w;
}

int32_t DrawTextString(Font* font, int32_t x, int32_t y, const char* text) {
    if (!font || font->height <= 0 || !text) return 0;
    // Overwrites the shared layout, which the loop below reads; white is set only once, so a
    // colour code stays in force on the following lines.
    BreakLines(*font, text);
    void (*set_color)(float, float, float) = core_interface.SetColor ? core_interface.SetColor : SetColor;
    void (*draw)(Bitmap*, float, float) = core_interface.DrawBitmapF;
    // Deliberate: docs/deliberate-behaviours.md#drawtext-white
    set_color(1.0f, 1.0f, 1.0f);
    int32_t line_y = y + font->baseline - font->height + 2;
    int32_t widest = 0;
    for (int32_t l = 0; l < layout.count; ++l) {
        const TextLine& line = layout.lines[l];
        if (line.width > widest) widest = line.width;
        // x is the left edge, the right edge or the centre, depending on the flags; the right flag
        // wins if both are set.
        int32_t pen = x;
        if (gfx.text_flags & QUO_TEXT_RIGHT)
            pen = x - line.width;
        else if (gfx.text_flags & QUO_TEXT_CENTER)
            pen = x - line.width / 2;
        for (int32_t i = line.start; i < line.end; ++i) {
            if (text[i] == '|') {
                // Deliberate: docs/deliberate-behaviours.md#colour-code-bar
                ApplyColourCode(text, i);
                i = ClosingBar(text, i);
                // Leaves only the character loop; an unclosed code can only be in the last line,
                // because line breaking stops at it.
                if (i < 0) break;
            }
            FontGlyph& g = font->glyphs[font->char_map[static_cast<uint8_t>(text[i])]];
            if (draw)
                draw(&g.bitmap, static_cast<float>(pen + g.x_offset), static_cast<float>(line_y + g.y_offset));
            else
                DrawBitmap(&g.bitmap, pen + g.x_offset, line_y + g.y_offset);
            pen += g.advance;
        }
        line_y += font->line_spacing;
    }
    return widest;
}

extern "C" void SetTextLayout(int32_t flags, int32_t wrap_width) {
    gfx.text_flags = flags;
    gfx.wrap_width = wrap_width;
}

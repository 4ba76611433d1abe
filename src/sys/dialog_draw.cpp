// Drawing a dialog into 32-bit pixels: the face, static texts wrapped to their width,
// edits sunken with their text, selection, caret and (multi-line) scroll bar, and
// raised push buttons that sink while pressed and show a dotted focus mark.
#include "sys/dialog_draw.h"

#include <algorithm>

#include "sys/dialog_font.h"

namespace {

// Paints a dialog model back to front into a flat pixel vector: the face first, then the visible
// controls in model order. Each painter wraps the vector in a PixelTarget with a clip for its
// control and draws through Fill and DialogDrawText. The target holds a raw pointer, so the vector
// must have its final size before a painter runs. Line, scroll and text-area geometry comes from
// the model's own helpers, which keeps the picture in step with hit testing.
PixelTarget Target(std::vector<uint32_t>& pixels, int w, int h, const DialogRect& clip) {
    PixelTarget t;
    t.pixels = pixels.data();
    t.width = w;
    t.height = h;
    t.clip_x0 = clip.x;
    t.clip_y0 = clip.y;
    t.clip_x1 = clip.x + clip.w;
    t.clip_y1 = clip.y + clip.h;
    return t;
}

// Cuts the rectangle to both the clip and the buffer. An empty or inverted result, such as from a
// negative width, runs no inner step, so callers need not check small sizes.
void Fill(PixelTarget& t, DialogRect r, uint32_t color) {
    const int x0 = std::max({r.x, t.clip_x0, 0}), y0 = std::max({r.y, t.clip_y0, 0});
    const int x1 = std::min({r.x + r.w, t.clip_x1, t.width}), y1 = std::min({r.y + r.h, t.clip_y1, t.height});
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) t.pixels[y * t.width + x] = color;
}

void HLine(PixelTarget& t, int x, int y, int w, uint32_t c) { Fill(t, DialogRect{x, y, w, 1}, c); }
void VLine(PixelTarget& t, int x, int y, int h, uint32_t c) { Fill(t, DialogRect{x, y, 1, h}, c); }

// Two-pixel 3-D frame: raised (light top-left) or sunken (shadow top-left).
void Frame(PixelTarget& t, const DialogRect& r, bool raised) {
    const uint32_t outer_tl = raised ? kDialogLight : kDialogShadow, outer_br = raised ? kDialogDarkShadow : kDialogLight;
    const uint32_t inner_tl = raised ? kDialogFace : kDialogDarkShadow, inner_br = raised ? kDialogShadow : kDialogFace;
    HLine(t, r.x, r.y, r.w, outer_tl);
    VLine(t, r.x, r.y, r.h, outer_tl);
    HLine(t, r.x, r.y + r.h - 1, r.w, outer_br);
    VLine(t, r.x + r.w - 1, r.y, r.h, outer_br);
    HLine(t, r.x + 1, r.y + 1, r.w - 2, inner_tl);
    VLine(t, r.x + 1, r.y + 1, r.h - 2, inner_tl);
    HLine(t, r.x + 1, r.y + r.h - 2, r.w - 2, inner_br);
    VLine(t, r.x + r.w - 2, r.y + 1, r.h - 2, inner_br);
}

void DottedRect(PixelTarget& t, const DialogRect& r) {
    for (int x = r.x; x < r.x + r.w; x += 2) {
        Fill(t, DialogRect{x, r.y, 1, 1}, kDialogText);
        Fill(t, DialogRect{x, r.y + r.h - 1, 1, 1}, kDialogText);
    }
    for (int y = r.y; y < r.y + r.h; y += 2) {
        Fill(t, DialogRect{r.x, y, 1, 1}, kDialogText);
        Fill(t, DialogRect{r.x + r.w - 1, y, 1, 1}, kDialogText);
    }
}

// Four rows of 1, 3, 5 and 7 pixels from tip to base. Both directions cover rows cy - 2 to cy + 1;
// only the end where the tip sits changes.
void Arrow(PixelTarget& t, const DialogRect& box, bool up) {
    const int cx = box.x + box.w / 2, cy = box.y + box.h / 2;
    for (int i = 0; i < 4; ++i) {
        const int y = up ? cy - 2 + i : cy + 1 - i;
        HLine(t, cx - i, y, 2 * i + 1, kDialogText);
    }
}

// Text of one line with the selected part [sel0, sel1) highlighted.
void LineText(PixelTarget& t, const DialogControl& c, int x, int y, size_t start, size_t length, size_t sel0, size_t sel1) {
    // sel0 and sel1 are offsets into the whole text, not the line, so one selection runs on across
    // wrapped lines. Characters are drawn singly because the colour may change between two of
    // them; equal bounds highlight nothing.
    for (size_t i = 0; i < length; ++i) {
        const size_t at = start + i;
        const int px = x + static_cast<int>(i) * kDialogFontAdvance;
        const bool selected = at >= sel0 && at < sel1;
        if (selected) Fill(t, DialogRect{px, y, kDialogFontAdvance, kDialogFontHeight}, kDialogSelectBack);
        DialogDrawText(t, px, y, &c.text[at], 1, selected ? kDialogSelectText : kDialogText);
    }
}

void ScrollBar(PixelTarget& t, const DialogControl& c) {
    const DialogRect bar = EditScrollBar(c);
    Fill(t, bar, 0xFFE6E6E6u);
    const DialogRect up{bar.x, bar.y, bar.w, kDialogScrollBarWidth};
    const DialogRect down{bar.x, bar.y + bar.h - kDialogScrollBarWidth, bar.w, kDialogScrollBarWidth};
    Fill(t, up, kDialogFace);
    Fill(t, down, kDialogFace);
    Frame(t, up, true);
    Frame(t, down, true);
    Arrow(t, up, true);
    Arrow(t, down, false);
    const size_t lines = EditLines(c).size(), shown = std::max<size_t>(1, EditVisibleLines(c));
    const int track = bar.h - 2 * kDialogScrollBarWidth;
    // With nothing to scroll, or a track shorter than the smallest thumb, no thumb is drawn. This
    // exit also keeps max_first above zero for the division below.
    if (lines <= shown || track < 8) return;
    // The thumb takes the share of the track that the shown lines have of all lines: a track of
    // 100 with 5 of 20 lines shown gives 25 pixels.
    const int thumb = std::max(8, static_cast<int>(static_cast<long>(track) * static_cast<long>(shown) / static_cast<long>(lines)));
    const size_t max_first = lines - shown;
    const int top = static_cast<int>(static_cast<long>(track - thumb) * static_cast<long>(std::min(c.scroll_line, max_first)) / static_cast<long>(max_first));
    const DialogRect th{bar.x, bar.y + kDialogScrollBarWidth + top, bar.w, thumb};
    Fill(t, th, kDialogFace);
    Frame(t, th, true);
}

void Edit(std::vector<uint32_t>& px, const DialogModel& m, const DialogControl& c, bool focused) {
    PixelTarget t = Target(px, m.width, m.height, c.rect);
    Fill(t, c.rect, kDialogEditBack);
    Frame(t, c.rect, false);
    const DialogRect area = EditTextArea(c);
    // Frame and scroll bar use the target clipped to the whole control; text uses this narrower
    // one, so long lines and a partly fitting last line are cut before the border.
    PixelTarget inner = Target(px, m.width, m.height, area);
    // Without focus the range is empty: the selection stays in the model but is not shown.
    const size_t sel0 = focused ? std::min(c.anchor, c.caret) : 0, sel1 = focused ? std::max(c.anchor, c.caret) : 0;
    const std::vector<DialogLine> lines = EditLines(c);
    const bool multi = c.kind == DialogControlKind::kMultiLineEdit;
    const size_t first = multi ? c.scroll_line : 0;
    const size_t caret_line = EditCaretLine(lines, c.caret);
    for (size_t i = first; i < lines.size(); ++i) {
        const int y = area.y + static_cast<int>(i - first) * kDialogFontHeight;
        if (y >= area.y + area.h) break;
        const DialogLine& l = lines[i];
        // Only single-line edits scroll sideways. The limit to the line's length keeps the
        // unsigned subtraction in the next call from wrapping round.
        const size_t skip = multi ? 0 : std::min(c.scroll_x, l.length);
        LineText(inner, c, area.x, y, l.start + skip, l.length - skip, sel0, sel1);
        if (focused && i == caret_line) {
            const int column = static_cast<int>(c.caret - l.start - skip);
            VLine(inner, area.x + column * kDialogFontAdvance - 1, y, kDialogFontHeight, kDialogText);
        }
    }
    if (multi) ScrollBar(t, c);
}

void Button(std::vector<uint32_t>& px, const DialogModel& m, const DialogControl& c, bool focused, bool pressed) {
    PixelTarget t = Target(px, m.width, m.height, c.rect);
    Fill(t, c.rect, kDialogFace);
    Frame(t, c.rect, !pressed);
    if (focused || c.default_button) {
        HLine(t, c.rect.x, c.rect.y, c.rect.w, kDialogText);
        HLine(t, c.rect.x, c.rect.y + c.rect.h - 1, c.rect.w, kDialogText);
        VLine(t, c.rect.x, c.rect.y, c.rect.h, kDialogText);
        VLine(t, c.rect.x + c.rect.w - 1, c.rect.y, c.rect.h, kDialogText);
    }
    const int shift = pressed ? 1 : 0;
    // The last character's spacing column is left out so that the visible glyphs are centred: two
    // characters count as 11 pixels and start at 32 in a button 75 wide.
    const int text_w = static_cast<int>(c.text.size()) * kDialogFontAdvance - 1;
    const int x = c.rect.x + (c.rect.w - text_w) / 2 + shift, y = c.rect.y + (c.rect.h - kDialogFontHeight) / 2 + shift;
    DialogDrawText(t, x, y, c.text.data(), c.text.size(), kDialogText);
    if (focused) DottedRect(t, DialogRect{c.rect.x + 3, c.rect.y + 3, c.rect.w - 6, c.rect.h - 6});
}

// The built-in font is fixed-width and wider than the proportional font such layouts
// were made for: a static text runs past its box to the right (its box is too narrow
// for it), wrapping only at the dialog's edge and at its own line breaks.
void Static(std::vector<uint32_t>& px, const DialogModel& m, const DialogControl& c) {
    const DialogRect room{c.rect.x, c.rect.y, m.width - c.rect.x, m.height - c.rect.y};
    PixelTarget t = Target(px, m.width, m.height, room);
    // Two pixels stay free at the right: a text at x 10 in a dialog 200 wide gets 188 / 6 = 31
    // columns. The minimum is taken before the cast, since a negative room would turn into a huge
    // size_t.
    const size_t columns = static_cast<size_t>(std::max(1, (room.w - 2) / kDialogFontAdvance));
    int y = c.rect.y;
    for (const DialogLine& l : WrapText(c.text, columns)) {
        DialogDrawText(t, c.rect.x, y, c.text.data() + l.start, l.length, kDialogText);
        y += kDialogFontHeight;
    }
}

}  // namespace

void DialogPaint(const DialogModel& model, std::vector<uint32_t>& pixels) {
    pixels.assign(static_cast<size_t>(model.width) * static_cast<size_t>(model.height), kDialogFace);
    for (size_t i = 0; i < model.controls.size(); ++i) {
        const DialogControl& c = model.controls[i];
        if (!c.visible) continue;
        const bool focused = model.focus == static_cast<int>(i);
        switch (c.kind) {
        case DialogControlKind::kStatic: Static(pixels, model, c); break;
        case DialogControlKind::kEdit:
        case DialogControlKind::kMultiLineEdit: Edit(pixels, model, c, focused); break;
        case DialogControlKind::kPushButton:
            // A button held down while pressed_inside is false is drawn raised, though
            // model.pressed still names it.
            Button(pixels, model, c, focused, model.pressed == static_cast<int>(i) && model.pressed_inside);
            break;
        }
    }
}

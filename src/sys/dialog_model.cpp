// The dialog engine's state without any window: layout in pixels from dialog units,
// keyboard focus, editing with caret, selection, horizontal scrolling and word wrap,
// the vertical scroll bar of multi-line edits, buttons and hit testing.
#include "sys/dialog_model.h"

#include <algorithm>

#include "sys/dialog_font.h"

namespace {

// Holds a dialog's state and turns input into changes of it. DialogLayout builds the model; key,
// text and mouse handlers then find their control through model.focus or the pointer, and a
// returned id is a command for the caller to raise. Edit text stores a break as one line feed, and
// caret and anchor are offsets into it with the selection between them. Wrapped lines are not
// stored: EditLines computes them from the text, so lines taken before a change no longer hold
// after it.
constexpr int kEditBorder = 2, kEditPadding = 2;
constexpr int kWheelLines = 3;

// As the platform rounds: units times the base, divided with rounding.
int MulDivRound(int a, int b, int c) { return (a * b + (a >= 0 ? c / 2 : -c / 2)) / c; }

bool Multi(const DialogControl& c) { return c.kind == DialogControlKind::kMultiLineEdit; }

size_t SelStart(const DialogControl& c) { return std::min(c.anchor, c.caret); }
size_t SelEnd(const DialogControl& c) { return std::max(c.anchor, c.caret); }

size_t Columns(const DialogControl& c) {
    return static_cast<size_t>(std::max(1, EditTextArea(c).w / kDialogFontAdvance));
}

// Scrolls by the least that brings the caret into view: with 10 columns and scroll_x 0, a caret at
// 10 moves scroll_x to 1 and stands in the last column. A caret already in view leaves the scroll
// position alone, even when the text got shorter.
void KeepCaretVisible(DialogControl& c) {
    if (!Multi(c)) {
        const size_t columns = Columns(c);
        if (c.caret < c.scroll_x) c.scroll_x = c.caret;
        else if (c.caret >= c.scroll_x + columns) c.scroll_x = c.caret - columns + 1;
        return;
    }
    const std::vector<DialogLine> lines = EditLines(c);
    const size_t line = EditCaretLine(lines, c.caret);
    const size_t shown = std::max<size_t>(1, EditVisibleLines(c));
    if (line < c.scroll_line) c.scroll_line = line;
    else if (line >= c.scroll_line + shown) c.scroll_line = line - shown + 1;
}

void ClampScroll(DialogControl& c) {
    const size_t count = EditLines(c).size();
    const size_t shown = std::max<size_t>(1, EditVisibleLines(c));
    const size_t max_first = count > shown ? count - shown : 0;
    c.scroll_line = std::min(c.scroll_line, max_first);
}

// Positions past the end are limited to it, which is why the right arrow can pass caret + 1
// unchecked. Without extend the anchor follows and the selection collapses.
void MoveCaret(DialogControl& c, size_t to, bool extend) {
    c.caret = std::min(to, c.text.size());
    if (!extend) c.anchor = c.caret;
    KeepCaretVisible(c);
}

// Needs from <= to. The scroll position is left alone, so callers follow up with KeepCaretVisible.
void DeleteRange(DialogControl& c, size_t from, size_t to) {
    c.text.erase(from, to - from);
    c.caret = c.anchor = from;
}

// The caret on the line above or below, at the same column where that line allows.
void MoveVertically(DialogControl& c, int delta, bool extend) {
    const std::vector<DialogLine> lines = EditLines(c);
    const size_t line = EditCaretLine(lines, c.caret);
    const size_t column = c.caret - lines[line].start;
    const long target = static_cast<long>(line) + delta;
    // Above the first line the caret goes to the text's start, below the last to its end. target
    // is signed so that -1 can be told apart.
    if (target < 0) return MoveCaret(c, 0, extend);
    if (target >= static_cast<long>(lines.size())) return MoveCaret(c, c.text.size(), extend);
    const DialogLine& t = lines[static_cast<size_t>(target)];
    // A wrapped line's end is the next line's start: stop one short of it.
    const size_t last = t.hard_end || t.length == 0 ? t.length : t.length - 1;
    MoveCaret(c, t.start + std::min(column, last), extend);
}

// The first visible default button in control order wins. Without one, Enter still yields
// kDialogIdOk, whether or not a control has that id.
std::optional<int32_t> DefaultCommand(const DialogModel& model) {
    for (const DialogControl& c : model.controls)
        if (c.kind == DialogControlKind::kPushButton && c.default_button && c.visible) return c.id;
    return kDialogIdOk;
}

std::optional<int32_t> EditKey(DialogControl& c, DialogKey key, bool shift) {
    const std::vector<DialogLine> lines = EditLines(c);
    const DialogLine& line = lines[EditCaretLine(lines, c.caret)];
    switch (key) {
    case DialogKey::kLeft:
        // An arrow without Shift collapses a selection to the end on its side instead of stepping:
        // with 3 to 7 selected, Left lands on 3 and Right on 7.
        if (!shift && c.caret != c.anchor) MoveCaret(c, SelStart(c), false);
        else MoveCaret(c, c.caret > 0 ? c.caret - 1 : 0, shift);
        return std::nullopt;
    case DialogKey::kRight:
        if (!shift && c.caret != c.anchor) MoveCaret(c, SelEnd(c), false);
        else MoveCaret(c, c.caret + 1, shift);
        return std::nullopt;
    case DialogKey::kHome: MoveCaret(c, Multi(c) ? line.start : 0, shift); return std::nullopt;
    case DialogKey::kEnd: {
        size_t end = line.start + line.length;
        // At a soft wrap the offset after the last character already belongs to the next line: for
        // a line at 0 of length 6, End goes to 5, since 6 would put the caret one line down.
        if (!line.hard_end && end > line.start) end -= 1;
        MoveCaret(c, Multi(c) ? end : c.text.size(), shift);
        return std::nullopt;
    }
    case DialogKey::kUp: if (Multi(c)) MoveVertically(c, -1, shift); return std::nullopt;
    case DialogKey::kDown: if (Multi(c)) MoveVertically(c, 1, shift); return std::nullopt;
    case DialogKey::kPageUp: if (Multi(c)) MoveVertically(c, -static_cast<int>(EditVisibleLines(c)), shift); return std::nullopt;
    case DialogKey::kPageDown: if (Multi(c)) MoveVertically(c, static_cast<int>(EditVisibleLines(c)), shift); return std::nullopt;
    case DialogKey::kBackspace:
        if (c.caret != c.anchor) DeleteRange(c, SelStart(c), SelEnd(c));
        else if (c.caret > 0) DeleteRange(c, c.caret - 1, c.caret);
        KeepCaretVisible(c);
        return std::nullopt;
    case DialogKey::kDelete:
        if (c.caret != c.anchor) DeleteRange(c, SelStart(c), SelEnd(c));
        else if (c.caret < c.text.size()) DeleteRange(c, c.caret, c.caret + 1);
        KeepCaretVisible(c);
        return std::nullopt;
    case DialogKey::kSelectAll:
        c.anchor = 0;
        c.caret = c.text.size();
        KeepCaretVisible(c);
        return std::nullopt;
    case DialogKey::kEnter:
        if (Multi(c)) {
            EditReplaceSelection(c, "\n");
            return std::nullopt;
        }
        return std::nullopt;  // the caller turns it into the default command
    default: return std::nullopt;
    }
}

}  // namespace

// Halves round away from zero: 7 units give (42 + 2) / 4 = 11, and -7 give -11.
int DialogUnitsToX(int units) { return MulDivRound(units, kDialogFontAdvance, 4); }
int DialogUnitsToY(int units) { return MulDivRound(units, kDialogFontHeight, 8); }

void DialogLayout(DialogModel& model, const DialogTemplate& t) {
    model = DialogModel{};
    model.caption = t.caption ? t.caption : "";
    model.width = std::max(1, DialogUnitsToX(t.width));
    model.height = std::max(1, DialogUnitsToY(t.height));
    for (int32_t i = 0; i < t.control_count; ++i) {
        const DialogControlTemplate& ct = t.controls[i];
        DialogControl c;
        c.id = ct.id;
        c.kind = ct.kind;
        c.rect = DialogRect{DialogUnitsToX(ct.x), DialogUnitsToY(ct.y), DialogUnitsToX(ct.width), DialogUnitsToY(ct.height)};
        c.default_button = ct.default_button;
        // EditSetText reads c.kind to decide what happens to breaks, so the kind must be set
        // before this. Other controls keep their text unchanged.
        if (DialogIsEdit(c)) EditSetText(c, ct.text ? ct.text : "");
        else c.text = ct.text ? ct.text : "";
        model.controls.push_back(c);
    }
}

int DialogFind(const DialogModel& model, int32_t id) {
    for (size_t i = 0; i < model.controls.size(); ++i)
        if (model.controls[i].id == id) return static_cast<int>(i);
    return -1;
}

bool DialogIsEdit(const DialogControl& c) {
    return c.kind == DialogControlKind::kEdit || c.kind == DialogControlKind::kMultiLineEdit;
}

bool DialogTabStop(const DialogControl& c) {
    return c.visible && (DialogIsEdit(c) || c.kind == DialogControlKind::kPushButton);
}

void DialogSetFocus(DialogModel& model, int index, bool select_all) {
    // A refused request leaves the old focus in place: index -1 from a failed DialogFind, a hidden
    // control and a static text are all ignored.
    if (index < 0 || index >= static_cast<int>(model.controls.size()) || !DialogTabStop(model.controls[index])) return;
    model.focus = index;
    DialogControl& c = model.controls[index];
    if (select_all && DialogIsEdit(c)) {
        c.anchor = 0;
        c.caret = c.text.size();
        KeepCaretVisible(c);
    }
}

void DialogFocusNext(DialogModel& model, bool backwards) {
    const int n = static_cast<int>(model.controls.size());
    if (n == 0) return;
    int i = model.focus;
    // The last of the n steps returns to the starting control, so a lone tab stop gets the focus
    // again. From focus -1 the walk begins at index 0, or backwards at the last control. If
    // nothing can take the focus, model.focus stays as it was.
    for (int step = 0; step < n; ++step) {
        i = backwards ? (i <= 0 ? n - 1 : i - 1) : (i + 1) % n;
        if (DialogTabStop(model.controls[i])) return DialogSetFocus(model, i, true);
    }
}

void DialogShow(DialogModel& model, int index, bool shown) {
    if (index < 0 || index >= static_cast<int>(model.controls.size())) return;
    model.controls[index].visible = shown;
    // visible is already false here, so the search cannot pick this control again. If the focus
    // still sits on it afterwards, no other tab stop exists and the next line clears it.
    if (!shown && model.focus == index) DialogFocusNext(model, false);
    if (!shown && model.focus == index) model.focus = -1;
    if (!shown && model.pressed == index) model.pressed = -1;
}

std::optional<int32_t> DialogKeyPress(DialogModel& model, DialogKey key, bool shift) {
    if (key == DialogKey::kTab) {
        DialogFocusNext(model, shift);
        return std::nullopt;
    }
    if (key == DialogKey::kEscape) return kDialogIdCancel;
    DialogControl* c = model.focus >= 0 ? &model.controls[model.focus] : nullptr;
    if (c && c->kind == DialogControlKind::kPushButton && (key == DialogKey::kSpace || key == DialogKey::kEnter))
        return c->id;
    if (c && DialogIsEdit(*c)) {
        if (key == DialogKey::kEnter && !Multi(*c)) return DefaultCommand(model);
        return EditKey(*c, key, shift);
    }
    if (key == DialogKey::kEnter) return DefaultCommand(model);
    return std::nullopt;
}

void DialogTextInput(DialogModel& model, const std::string& latin1) {
    if (model.focus < 0) return;
    DialogControl& c = model.controls[model.focus];
    if (!DialogIsEdit(c)) return;
    std::string printable;
    for (char ch : latin1) {
        const auto u = static_cast<unsigned char>(ch);
        // Drops 0x00 to 0x1F and 0x7F to 0x9F. The unsigned copy matters where char is signed:
        // 0xE9 would otherwise compare as negative and be lost.
        if (u >= 0x20 && u != 0x7F && !(u >= 0x80 && u < 0xA0)) printable += ch;
    }
    // EditReplaceSelection with an empty string would delete the selection, so input with nothing
    // printable must not reach it.
    if (!printable.empty()) EditReplaceSelection(c, printable);
}

std::optional<int32_t> DialogMouseDown(DialogModel& model, int x, int y) {
    model.pressed = -1;
    // Goes from last to first because later controls are painted on top. Statics are skipped, so a
    // click on a label reaches a control under it.
    for (int i = static_cast<int>(model.controls.size()) - 1; i >= 0; --i) {
        DialogControl& c = model.controls[i];
        if (!c.visible || !c.rect.Contains(x, y) || c.kind == DialogControlKind::kStatic) continue;
        if (c.kind == DialogControlKind::kPushButton) {
            DialogSetFocus(model, i, false);
            model.pressed = i;
            model.pressed_inside = true;
        } else if (DialogIsEdit(c)) {
            DialogSetFocus(model, i, false);
            const DialogRect bar = EditScrollBar(c);
            if (Multi(c) && bar.Contains(x, y)) {
                // Arrows scroll a line, the track above or below the thumb a page.
                const size_t page = std::max<size_t>(1, EditVisibleLines(c));
                if (y < bar.y + kDialogScrollBarWidth) c.scroll_line = c.scroll_line > 0 ? c.scroll_line - 1 : 0;
                else if (y >= bar.y + bar.h - kDialogScrollBarWidth) c.scroll_line += 1;
                else if (y < bar.y + bar.h / 2) c.scroll_line = c.scroll_line > page ? c.scroll_line - page : 0;
                else c.scroll_line += page;
                // The steps above may pass the end, so the limit comes after them. Caret and
                // selection stay where they are, even when scrolled out of view.
                ClampScroll(c);
                return std::nullopt;
            }
            const DialogRect area = EditTextArea(c);
            // Half a cell is added so that the caret goes to the nearer gap: 2 pixels into a cell
            // give (2 + 3) / 6 = 0, 4 pixels give 1.
            const int col = std::max(0, (x - area.x + kDialogFontAdvance / 2) / kDialogFontAdvance);
            if (!Multi(c)) {
                MoveCaret(c, c.scroll_x + static_cast<size_t>(col), false);
            } else {
                const std::vector<DialogLine> lines = EditLines(c);
                const size_t row = std::min(lines.size() - 1, c.scroll_line + static_cast<size_t>(std::max(0, (y - area.y) / kDialogFontHeight)));
                const DialogLine& l = lines[row];
                const size_t last = l.hard_end || l.length == 0 ? l.length : l.length - 1;
                // Set directly rather than through MoveCaret, so the click does not scroll the
                // text under the pointer.
                c.caret = c.anchor = l.start + std::min(static_cast<size_t>(col), last);
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<int32_t> DialogMouseUp(DialogModel& model, int x, int y) {
    const int pressed = model.pressed;
    // The press ends wherever the release happens; only a release over the same, still visible
    // button yields its id.
    model.pressed = -1;
    if (pressed < 0 || pressed >= static_cast<int>(model.controls.size())) return std::nullopt;
    const DialogControl& c = model.controls[pressed];
    if (c.visible && c.rect.Contains(x, y)) return c.id;
    return std::nullopt;
}

void DialogWheel(DialogModel& model, int x, int y, int notches) {
    for (DialogControl& c : model.controls) {
        if (!c.visible || !Multi(c) || !c.rect.Contains(x, y)) continue;
        const long moved = static_cast<long>(c.scroll_line) - static_cast<long>(notches) * kWheelLines;
        c.scroll_line = static_cast<size_t>(std::max(0L, moved));
        ClampScroll(c);
        return;
    }
}

void EditSetText(DialogControl& c, const std::string& text) {
    c.text.clear();
    // The limit counts stored characters, so a CR LF pair uses up one place in a multi-line edit
    // and none in a single-line one.
    for (size_t i = 0; i < text.size() && c.text.size() < kDialogEditLimit; ++i) {
        const char ch = text[i];
        if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // CR LF is one break
        if ((ch == '\n' || ch == '\r') && !Multi(c)) continue;  // one line holds no breaks
        c.text += ch == '\r' ? '\n' : ch;
    }
    c.caret = c.anchor = 0;
    c.scroll_x = c.scroll_line = 0;
}

std::string EditGetText(const DialogControl& c) {
    if (!Multi(c)) return c.text;
    std::string out;
    for (char ch : c.text) {
        if (ch == '\n') out += "\r\n";
        else out += ch;
    }
    return out;
}

std::string EditSelection(const DialogControl& c) { return c.text.substr(SelStart(c), SelEnd(c) - SelStart(c)); }

void EditReplaceSelection(DialogControl& c, const std::string& latin1) {
    const size_t from = SelStart(c);
    DeleteRange(c, from, SelEnd(c));
    std::string insert;
    for (size_t i = 0; i < latin1.size(); ++i) {
        char ch = latin1[i];
        if (ch == '\r' && i + 1 < latin1.size() && latin1[i + 1] == '\n') continue;
        if (ch == '\r') ch = '\n';
        if (ch == '\n' && !Multi(c)) continue;
        insert += ch;
    }
    // The selection is already gone, so its space counts as free. Input beyond the room is cut,
    // not refused: with 3 places left, 5 characters keep their first 3.
    const size_t room = kDialogEditLimit > c.text.size() ? kDialogEditLimit - c.text.size() : 0;
    if (insert.size() > room) insert.resize(room);
    c.text.insert(from, insert);
    c.caret = c.anchor = from + insert.size();
    KeepCaretVisible(c);
}

DialogRect EditTextArea(const DialogControl& c) {
    DialogRect r = c.rect;
    r.x += kEditBorder + kEditPadding;
    r.w -= 2 * (kEditBorder + kEditPadding);
    if (Multi(c)) {
        r.w -= kDialogScrollBarWidth;
        r.y += kEditBorder + 1;
        // Three pixels go above and three below: a height of 60 keeps 54, room for 4 whole lines
        // of 13.
        r.h -= 2 * kEditBorder + 2;
    } else {
        r.y += (c.rect.h - kDialogFontHeight) / 2;
        r.h = kDialogFontHeight;
    }
    r.w = std::max(r.w, 0);
    r.h = std::max(r.h, 0);
    return r;
}

DialogRect EditScrollBar(const DialogControl& c) {
    if (!Multi(c)) return DialogRect{};
    return DialogRect{c.rect.x + c.rect.w - kEditBorder - kDialogScrollBarWidth, c.rect.y + kEditBorder,
                      kDialogScrollBarWidth, std::max(0, c.rect.h - 2 * kEditBorder)};
}

std::vector<DialogLine> WrapText(const std::string& text, size_t columns) {
    std::vector<DialogLine> lines;
    columns = std::max<size_t>(columns, 1);
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t pos = start;
        while (end - pos > columns) {
            // Break after the last space that fits, else inside the word.
            size_t cut = pos + columns;
            size_t space = text.rfind(' ', cut);
            // The space stays at the end of its line: "hello world" at 7 columns splits into
            // offsets 0 to 5 and 6 to 10. A space exactly at cut also counts, so a line can be one
            // longer than columns. Requiring space > pos ignores the spaces of earlier lines.
            if (space != std::string::npos && space > pos && space < end) cut = space + 1;
            lines.push_back(DialogLine{pos, cut - pos, false});
            pos = cut;
        }
        lines.push_back(DialogLine{pos, end - pos, true});
        // A break as the last character sets start to the text's size and yields one more, empty
        // line for the caret to stand on. Empty text gives one empty line too, so the result has
        // at least one.
        if (end >= text.size()) break;
        start = end + 1;
    }
    return lines;
}

std::vector<DialogLine> EditLines(const DialogControl& c) {
    if (!Multi(c)) return {DialogLine{0, c.text.size(), true}};
    return WrapText(c.text, Columns(c));
}

// Takes the last line that starts at or before the caret, so an offset at a soft wrap counts as
// the start of the lower line. The lines must be in text order.
size_t EditCaretLine(const std::vector<DialogLine>& lines, size_t caret) {
    size_t found = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].start > caret) break;
        found = i;
    }
    return found;
}

// Counts whole lines only and can be 0 in a low control; the scrolling code raises it to 1.
size_t EditVisibleLines(const DialogControl& c) {
    return static_cast<size_t>(std::max(0, EditTextArea(c).h / kDialogFontHeight));
}

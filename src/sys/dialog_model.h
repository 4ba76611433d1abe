// The dialog engine's state without any window: controls laid out in pixels, keyboard
// focus, the editing of one-line and multi-line fields (caret, selection, scrolling,
// word wrap), buttons and hit testing (internal to src/sys).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sys/dialog.h"

inline constexpr size_t kDialogEditLimit = 32767;  // characters an edit takes
inline constexpr int kDialogScrollBarWidth = 13;

struct DialogRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// One line as shown by a multi-line edit: a piece of the text (line breaks are '\n').
struct DialogLine {
    size_t start = 0, length = 0;
    bool hard_end = true;  // ends at a line break or the text's end, not by wrapping
};

struct DialogControl {
    int32_t id = kDialogNoId;
    DialogControlKind kind = DialogControlKind::kStatic;
    DialogRect rect;
    std::string text;  // Latin-1
    bool visible = true;
    bool default_button = false;
    size_t caret = 0, anchor = 0;  // the selection lies between anchor and caret
    size_t scroll_x = 0;           // one-line edit: first character shown
    size_t scroll_line = 0;        // multi-line edit: first line shown
};

enum class DialogKey {
    kTab, kEnter, kEscape, kSpace, kLeft, kRight, kUp, kDown, kHome, kEnd, kPageUp, kPageDown, kBackspace,
    kDelete, kSelectAll,
};

struct DialogModel {
    std::string caption;
    int width = 0, height = 0;  // client pixels
    std::vector<DialogControl> controls;
    int focus = -1;    // index of the focused control
    int pressed = -1;  // the button the mouse went down on
    bool pressed_inside = false;
};

// Pixels of the dialog units, from the font's average character width and height.
int DialogUnitsToX(int units);
int DialogUnitsToY(int units);
void DialogLayout(DialogModel& model, const DialogTemplate& dialog_template);

int DialogFind(const DialogModel& model, int32_t id);
bool DialogIsEdit(const DialogControl& c);
bool DialogTabStop(const DialogControl& c);
// Focus to the control; keyboard focus into an edit selects all of its text.
void DialogSetFocus(DialogModel& model, int index, bool select_all);
void DialogFocusNext(DialogModel& model, bool backwards);
void DialogShow(DialogModel& model, int index, bool shown);

// A key on the focused control; the command it gives, if any.
std::optional<int32_t> DialogKeyPress(DialogModel& model, DialogKey key, bool shift);
void DialogTextInput(DialogModel& model, const std::string& latin1);
std::optional<int32_t> DialogMouseDown(DialogModel& model, int x, int y);
std::optional<int32_t> DialogMouseUp(DialogModel& model, int x, int y);
void DialogWheel(DialogModel& model, int x, int y, int notches);

// Edit fields.
void EditSetText(DialogControl& c, const std::string& text);  // CR LF and LF both break lines
std::string EditGetText(const DialogControl& c);              // multi-line: CR LF between lines
std::string EditSelection(const DialogControl& c);
void EditReplaceSelection(DialogControl& c, const std::string& latin1);
DialogRect EditTextArea(const DialogControl& c);
DialogRect EditScrollBar(const DialogControl& c);
std::vector<DialogLine> EditLines(const DialogControl& c);
size_t EditCaretLine(const std::vector<DialogLine>& lines, size_t caret);
size_t EditVisibleLines(const DialogControl& c);
// Lines of a static text, wrapped at spaces to its width.
std::vector<DialogLine> WrapText(const std::string& text, size_t columns);

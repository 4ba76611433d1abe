// A small modal dialog engine: a template of static texts, one-line edits that scroll
// horizontally, multi-line edits with a vertical scroll bar, and push buttons, laid out
// in dialog units and drawn in the dialog's own window with a built-in bitmap font.
// Keyboard focus (Tab, Shift+Tab), mouse clicks, Latin-1 text input and hidden controls;
// every processed event reaches the dialog procedure as a message. Also message boxes
// with an icon.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

struct Dialog;  // one running dialog; valid from its init message until it ends

enum class DialogControlKind : uint8_t { kStatic, kEdit, kMultiLineEdit, kPushButton };

inline constexpr int32_t kDialogNoId = -1;
inline constexpr int32_t kDialogIdOk = 1, kDialogIdCancel = 2;  // Enter and Escape commands

struct DialogControlTemplate {
    int32_t id = kDialogNoId;
    DialogControlKind kind = DialogControlKind::kStatic;
    const char* text = "";                     // Latin-1
    int16_t x = 0, y = 0, width = 0, height = 0;  // dialog units
    bool default_button = false;               // Enter outside the multi-line edit presses it
};

// One horizontal dialog unit is a quarter of the font's average character width, one
// vertical unit an eighth of its height.
struct DialogTemplate {
    const char* caption = "";
    int16_t width = 0, height = 0;  // dialog units
    const DialogControlTemplate* controls = nullptr;
    int32_t control_count = 0;
};

// Messages to the dialog procedure. Init comes first (wparam: the id of the control that
// will get the focus; a non-zero result lets the engine give it). Commands carry the
// control id in the low word of wparam (high word 0, clicked). Close comes from the
// window's close button (wparam 0). Every other processed event follows as its own
// message after the engine handled it; the idle tick arrives about every 10 ms while
// nothing else happens.
enum : uint32_t {
    kDlgActivate = 0x0006,   // wparam 1 active, 0 inactive
    kDlgPaint = 0x000F,
    kDlgClose = 0x0010,
    kDlgKeyDown = 0x0100,    // wparam the virtual-key code
    kDlgKeyUp = 0x0101,
    kDlgChar = 0x0102,       // wparam the Latin-1 code
    kDlgInit = 0x0110,
    kDlgCommand = 0x0111,
    kDlgTick = 0x0113,
    kDlgMouseMove = 0x0200,  // lparam x | y << 16 in the dialog's client pixels
    kDlgButtonDown = 0x0201,
    kDlgButtonUp = 0x0202,
    kDlgWheel = 0x020A,      // wparam high word the signed delta (120 a notch)
};

using DialogProc = intptr_t (*)(Dialog* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Runs the dialog modally: the main window's messages are still dispatched meanwhile.
// Returns the result given to SysEndDialog, or -1 when the dialog could not be shown.
// A quit message ends the dialog with 0 and is posted again for the main loop.
intptr_t SysRunDialog(const DialogTemplate& dialog_template, DialogProc proc);
void SysEndDialog(Dialog* dialog, intptr_t result);

// Control access by id (the first control with that id). Texts are Latin-1; multi-line
// edits give their line breaks as CR LF and take CR LF or LF.
bool SysSetDialogItemText(Dialog* dialog, int32_t id, const char* text);
// Copies at most capacity - 1 characters and a terminating zero; returns those copied.
uint32_t SysGetDialogItemText(Dialog* dialog, int32_t id, char* buffer, uint32_t capacity);
void SysShowDialogItem(Dialog* dialog, int32_t id, bool shown);
bool SysDialogItemShown(Dialog* dialog, int32_t id);
void SysSetDialogFocus(Dialog* dialog, int32_t id);
int32_t SysDialogFocus(Dialog* dialog);  // id of the focused control, kDialogNoId when none

// Gives the input focus back to the main window (when there is one).
void SysFocusMainWindow();

enum class MessageBoxIcon { kInformation, kExclamation };
// A message box with an OK button and an icon. With a handler set (tests) the box goes
// there; without a real display, through SysMessageBox's own fallbacks.
void SysMessageBoxWithIcon(const char* caption, const char* text, MessageBoxIcon icon);
void SysSetIconMessageBoxHandler(std::function<void(const char* caption, const char* text, MessageBoxIcon icon)> handler);

// Test seams: the hook runs once when the dialog's window exists (before init) and then
// once each time round the dialog's loop; events pushed to the window then are processed.
void SysSetDialogHook(std::function<void(Dialog* dialog)> hook);
uint32_t SysDialogWindowId(Dialog* dialog);  // the SDL window id, for injected events
// The control's rectangle in the dialog's client pixels; false for an unknown id.
bool SysDialogItemRect(Dialog* dialog, int32_t id, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
// The dialog as last drawn (0xAARRGGBB, row after row).
void SysDialogPixels(Dialog* dialog, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height);

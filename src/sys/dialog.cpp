// The modal dialog engine on SDL: the dialog's own window, its loop (which keeps the
// main window's messages flowing), SDL events turned into the engine's editing, focus
// and button actions and into messages for the dialog procedure, drawing through the
// window surface, control access, message boxes with an icon and the test seams.
#include "sys/dialog.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "sys/clock.h"
#include "sys/dialog_draw.h"
#include "sys/dialog_model.h"
#include "sys/keys.h"
#include "sys/message_box.h"
#include "sys/messages.h"
#include "sys/text_encoding.h"
#include "sys/window.h"
#include "sys/window_show.h"

// SysRunDialog keeps this state on its own stack, so the pointer handed to the procedure is dead
// once that call returns. Watch appends the window's events under the lock; the loop takes them in
// batches, and Process applies each one to the model and reports it to the procedure through
// Deliver. Delivery marks the dialog dirty, and the next round repaints it. SysEndDialog only
// records the result and sets ended; the loop then stops and tears everything down.
struct Dialog {
    DialogModel model;
    DialogProc proc = nullptr;
    SDL_Window* window = nullptr;
    uint32_t window_id = 0;
    std::mutex lock;               // guards events: the event watch may run on any thread
    std::deque<SDL_Event> events;  // this window's events, in order
    bool ended = false;
    intptr_t result = 0;
    bool dirty = true;
    std::vector<uint32_t> pixels;
    Dialog* outer = nullptr;       // the dialog this one runs inside, if any
};

namespace {

constexpr uint32_t kTickMs = 10;

// Shared by nested dialogs: current heads a chain linked through Dialog::outer, so each
// SysRunDialog must put the previous value back before it returns.
struct DialogEngine {
    std::function<void(Dialog*)> hook;
    std::function<void(const char*, const char*, MessageBoxIcon)> icon_box_handler;
    Dialog* current = nullptr;  // the innermost running dialog
};
DialogEngine engine;

// Each coordinate is cut to 16 bits so that a negative x cannot spill into y's half: x = -1, y = 2
// gives 0x0002FFFF.
intptr_t Pack(int x, int y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFFu) | ((static_cast<uint32_t>(y) & 0xFFFFu) << 16));
}

// Event types without a case here give 0, which stands for no window.
uint32_t EventWindow(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    default: return 0;
    }
}

// Collects the dialog window's events as they enter SDL's queue; the main window's
// translation skips them, since they are not its window's.
int Watch(void* userdata, SDL_Event* e) {
    auto* d = static_cast<Dialog*>(userdata);
    // The test for zero keeps events without a window from matching a dialog whose own id lookup
    // gave 0.
    if (EventWindow(*e) == d->window_id && d->window_id != 0) {
        std::lock_guard<std::mutex> guard(d->lock);
        // Stored by value, because SDL's event is only good for the duration of the callback.
        d->events.push_back(*e);
    }
    return 0;
}

// Once the dialog has ended nothing more reaches the procedure, so callers may send several
// messages in a row without checking in between. The procedure may change anything in the dialog,
// so every delivery, the idle tick included, asks for a repaint.
void Deliver(Dialog& d, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (d.ended) return;
    d.proc(&d, message, wparam, lparam);
    d.dirty = true;
}

// The mask keeps the high word zero even for a negative id: -1 arrives as 0xFFFF.
void Command(Dialog& d, int32_t id) { Deliver(d, kDlgCommand, static_cast<uint32_t>(id) & 0xFFFFu, 0); }

// Code points above 0xFF have no Latin-1 byte and are dropped: U+00E9 becomes the byte 0xE9, while
// a euro sign (U+20AC) vanishes.
std::string Latin1(const char* utf8) {
    std::string out;
    SysDecodeUtf8(utf8, [&](uint32_t cp) {
        if (cp <= 0xFF) out += static_cast<char>(cp);
    });
    return out;
}

// On false, out is left unset and must not be read. A plain "a" is refused here because it arrives
// as text input; only Ctrl+A is a command.
bool Key(const SDL_Keysym& k, DialogKey& out) {
    const bool ctrl = (k.mod & KMOD_CTRL) != 0;
    switch (k.sym) {
    case SDLK_TAB: out = DialogKey::kTab; return true;
    case SDLK_RETURN: case SDLK_KP_ENTER: out = DialogKey::kEnter; return true;
    case SDLK_ESCAPE: out = DialogKey::kEscape; return true;
    case SDLK_SPACE: out = DialogKey::kSpace; return true;
    case SDLK_LEFT: out = DialogKey::kLeft; return true;
    case SDLK_RIGHT: out = DialogKey::kRight; return true;
    case SDLK_UP: out = DialogKey::kUp; return true;
    case SDLK_DOWN: out = DialogKey::kDown; return true;
    case SDLK_HOME: out = DialogKey::kHome; return true;
    case SDLK_END: out = DialogKey::kEnd; return true;
    case SDLK_PAGEUP: out = DialogKey::kPageUp; return true;
    case SDLK_PAGEDOWN: out = DialogKey::kPageDown; return true;
    case SDLK_BACKSPACE: out = DialogKey::kBackspace; return true;
    case SDLK_DELETE: out = DialogKey::kDelete; return true;
    case SDLK_a: if (ctrl) { out = DialogKey::kSelectAll; return true; } return false;
    default: return false;
    }
}

// Ctrl+C, Ctrl+X and Ctrl+V on the focused edit; true when the key was one of them.
bool Clipboard(Dialog& d, const SDL_Keysym& k) {
    // The focus test must come before the indexing below, since focus is -1 when no control has
    // it.
    if (!(k.mod & KMOD_CTRL) || d.model.focus < 0) return false;
    DialogControl& c = d.model.controls[d.model.focus];
    if (!DialogIsEdit(c)) return false;
    if (k.sym == SDLK_c || k.sym == SDLK_x) {
        const std::string selected = EditSelection(c);
        // With nothing selected the clipboard keeps what it held.
        if (!selected.empty()) SDL_SetClipboardText(SysToUtf8(selected.c_str()).c_str());
        if (k.sym == SDLK_x) EditReplaceSelection(c, "");
        return true;
    }
    if (k.sym == SDLK_v) {
        if (char* text = SDL_GetClipboardText()) {
            EditReplaceSelection(c, Latin1(text));
            // SDL hands over ownership of the clipboard text, so it is released with SDL's own
            // free.
            SDL_free(text);
        }
        return true;
    }
    return false;
}

// Close only informs the procedure; the dialog keeps running until the procedure calls
// SysEndDialog. An exposed window gets redrawn because Deliver marks the dialog dirty.
void WindowEvent(Dialog& d, const SDL_WindowEvent& w) {
    switch (w.event) {
    case SDL_WINDOWEVENT_CLOSE: Deliver(d, kDlgClose, 0, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: Deliver(d, kDlgActivate, 1, 0); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: Deliver(d, kDlgActivate, 0, 0); break;
    case SDL_WINDOWEVENT_EXPOSED: Deliver(d, kDlgPaint, 0, 0); break;
    default: break;
    }
}

// Maps SDL's button mask to the flag bits used in messages: left and middle held together give
// 0x11.
uintptr_t MouseFlags(uint32_t state) {
    uintptr_t f = 0;
    if (state & SDL_BUTTON_LMASK) f |= 0x01;
    if (state & SDL_BUTTON_RMASK) f |= 0x02;
    if (state & SDL_BUTTON_MMASK) f |= 0x10;
    return f;
}

// The model changes first, so the procedure sees the state after the edit or click. A resulting
// command goes last: Enter on a button gives the key message, then the command, and the command is
// dropped if the key message already ended the dialog.
void Process(Dialog& d, const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT: WindowEvent(d, e.window); break;
    case SDL_KEYDOWN: {
        DialogKey key;
        std::optional<int32_t> command;
        // Clipboard keys are tried first and consumed there; key is read only when Key has filled
        // it in.
        if (!Clipboard(d, e.key.keysym) && Key(e.key.keysym, key))
            command = DialogKeyPress(d.model, key, (e.key.keysym.mod & KMOD_SHIFT) != 0);
        Deliver(d, kDlgKeyDown, SysVirtualKey(e.key.keysym.sym, e.key.keysym.scancode), 0);
        if (command) Command(d, *command);
        break;
    }
    case SDL_KEYUP: Deliver(d, kDlgKeyUp, SysVirtualKey(e.key.keysym.sym, e.key.keysym.scancode), 0); break;
    case SDL_TEXTINPUT:
        // One message per Latin-1 character, not per UTF-8 byte. The unsigned cast below keeps
        // 0xE9 at 233 instead of sign-extending it.
        for (char c : Latin1(e.text.text)) {
            DialogTextInput(d.model, std::string(1, c));
            Deliver(d, kDlgChar, static_cast<unsigned char>(c), 1);
        }
        break;
    case SDL_MOUSEMOTION:
        // Dragging off the pressed button and back again updates whether the pointer is still over
        // it.
        if (d.model.pressed >= 0) d.model.pressed_inside = d.model.controls[d.model.pressed].rect.Contains(e.motion.x, e.motion.y);
        Deliver(d, kDlgMouseMove, MouseFlags(e.motion.state), Pack(e.motion.x, e.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) DialogMouseDown(d.model, e.button.x, e.button.y);
        // SDL_BUTTON turns the button number into a mask, so only the button that went down is
        // flagged: right is number 3, mask 4, flag 0x02.
        Deliver(d, kDlgButtonDown, MouseFlags(SDL_BUTTON(e.button.button)), Pack(e.button.x, e.button.y));
        break;
    case SDL_MOUSEBUTTONUP: {
        std::optional<int32_t> command;
        if (e.button.button == SDL_BUTTON_LEFT) command = DialogMouseUp(d.model, e.button.x, e.button.y);
        Deliver(d, kDlgButtonUp, 0, Pack(e.button.x, e.button.y));
        if (command) Command(d, *command);
        break;
    }
    case SDL_MOUSEWHEEL: {
        int mx = 0, my = 0;
        // The position comes from SDL's current mouse state, so it is the pointer's place when the
        // event is processed.
        SDL_GetMouseState(&mx, &my);
        // A flipped wheel reports the opposite sign; negating it gives both settings the same
        // direction.
        const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        DialogWheel(d.model, mx, my, notches);
        // The delta is cut to 16 bits before the shift: one notch down is -120, or 0xFF88, giving
        // 0xFF880000.
        Deliver(d, kDlgWheel, static_cast<uintptr_t>(static_cast<uint16_t>(notches * 120)) << 16, Pack(mx, my));
        break;
    }
    default: break;
    }
}

void Paint(Dialog& d) {
    DialogPaint(d.model, d.pixels);
    d.dirty = false;
    // Fetched for every paint, because SDL replaces the window surface when the window changes
    // size.
    SDL_Surface* surface = SDL_GetWindowSurface(d.window);
    if (!surface) return;
    // The window may not have the size asked for; the smaller extent keeps the copy inside both
    // buffers.
    const int w = std::min(surface->w, d.model.width), h = std::min(surface->h, d.model.height);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    // The model is drawn as ARGB with rows of width * 4 bytes; this converts it to whatever format
    // the window uses.
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, d.pixels.data(), d.model.width * 4, surface->format->format,
                      surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(d.window);
}

// The main window's messages, as the frame loop pumps them; false on the quit message.
bool PumpMainWindow(int32_t& quit_code) {
    while (SysPeekMessage()) {
        Message m;
        if (!SysGetMessage(m)) break;
        if (m.id == kMsgQuit) {
            // Going through the signed type keeps a negative exit code negative.
            quit_code = static_cast<int32_t>(static_cast<intptr_t>(m.wparam));
            return false;
        }
        SysTranslateMessage(m);
        SysDispatchMessage(m);
    }
    return true;
}

int FirstTabStop(const DialogModel& m) {
    for (size_t i = 0; i < m.controls.size(); ++i)
        if (DialogTabStop(m.controls[i])) return static_cast<int>(i);
    return -1;
}

// The dummy and offscreen drivers initialise normally but show nothing, so a message box there
// could not be answered.
bool IsHeadless() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    return !driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
}

}  // namespace

intptr_t SysRunDialog(const DialogTemplate& dialog_template, DialogProc proc) {
    // Deliver calls the procedure without a check, so a null one is refused here.
    if (!proc || !SysVideoInit()) return -1;
    Dialog d;
    DialogLayout(d.model, dialog_template);
    d.proc = proc;
    const std::string caption = SysToUtf8(d.model.caption.c_str());
    d.window = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, d.model.width,
                                d.model.height, SDL_WINDOW_HIDDEN);
    if (!d.window) return -1;
    // Not shown in time: it appears when the window manager maps it.
    (void)SysShowNewWindow(d.window, kNewWindowShowTimeoutMs);
    d.window_id = SDL_GetWindowID(d.window);
    // Registered only after window_id is set, as Watch compares against it. The watch holds a
    // pointer to this stack object and must be removed before the function returns.
    SDL_AddEventWatch(Watch, &d);
    d.outer = engine.current;
    engine.current = &d;
    // The dialog's class cursor is the arrow, whatever the game chose for its window.
    const int cursor_shown = SDL_ShowCursor(SDL_QUERY);
    SDL_Cursor* cursor = SDL_GetCursor();
    if (SDL_Cursor* arrow = SDL_GetDefaultCursor()) SDL_SetCursor(arrow);
    SDL_ShowCursor(SDL_ENABLE);
    SDL_RaiseWindow(d.window);
    SDL_StartTextInput();

    if (engine.hook) engine.hook(&d);
    const int first = FirstTabStop(d.model);
    const int32_t first_id = first >= 0 ? d.model.controls[first].id : kDialogNoId;
    // A non-zero result asks for the default focus, but a focus the procedure has already set
    // during init is kept.
    if (d.proc(&d, kDlgInit, static_cast<uint32_t>(first_id) & 0xFFFFu, 0) != 0 && d.model.focus < 0)
        DialogSetFocus(d.model, first, true);
    bool quit = false;
    int32_t quit_code = 0;
    while (!d.ended) {
        if (d.dirty) Paint(d);
        if (!PumpMainWindow(quit_code)) {
            quit = true;
            // Quit overrides any result. It is posted again after the teardown, so that an
            // enclosing dialog's loop can meet it and end in turn.
            d.result = 0;
            break;
        }
        if (engine.hook) engine.hook(&d);
        std::deque<SDL_Event> events;
        {
            std::lock_guard<std::mutex> guard(d.lock);
            // Swapping the queue out keeps the lock short. Holding it during Process would
            // deadlock if the procedure pushed an event for this window, since Watch would run on
            // the same thread and want the same lock.
            events.swap(d.events);
        }
        for (const SDL_Event& e : events) {
            // Events left in the batch after the end are discarded.
            if (d.ended) break;
            Process(d, e);
        }
        if (d.ended) break;
        // Tick and sleep happen only in a round without events, so a burst of input is handled
        // without delay.
        if (events.empty()) {
            Deliver(d, kDlgTick, 0, 0);
            if (!d.ended) SysSleep(kTickMs);
        }
    }

    SDL_DelEventWatch(Watch, &d);
    // Unlinked before the window is destroyed, so a later message box cannot take it as its
    // parent.
    engine.current = d.outer;
    SDL_DestroyWindow(d.window);
    if (cursor) SDL_SetCursor(cursor);
    SDL_ShowCursor(cursor_shown == SDL_DISABLE ? SDL_DISABLE : SDL_ENABLE);
    if (quit) SysPostQuitMessage(quit_code);
    return d.result;
}

void SysEndDialog(Dialog* dialog, intptr_t result) {
    // The first result stands; later calls change nothing.
    if (!dialog || dialog->ended) return;
    dialog->ended = true;
    dialog->result = result;
}

bool SysSetDialogItemText(Dialog* dialog, int32_t id, const char* text) {
    if (!dialog) return false;
    const int i = DialogFind(dialog->model, id);
    if (i < 0) return false;
    DialogControl& c = dialog->model.controls[i];
    // Edits go through EditSetText, which handles their line breaks; other controls take the
    // string as it is. Null counts as empty text.
    if (DialogIsEdit(c)) EditSetText(c, text ? text : "");
    else c.text = text ? text : "";
    dialog->dirty = true;
    return true;
}

uint32_t SysGetDialogItemText(Dialog* dialog, int32_t id, char* buffer, uint32_t capacity) {
    if (!buffer || capacity == 0) return 0;
    // Terminated before the lookup, so the caller finds an empty string even when the dialog or id
    // is missing.
    buffer[0] = 0;
    if (!dialog) return 0;
    const int i = DialogFind(dialog->model, id);
    if (i < 0) return 0;
    const DialogControl& c = dialog->model.controls[i];
    const std::string text = DialogIsEdit(c) ? EditGetText(c) : c.text;
    // One byte is reserved for the terminator: "Hello" with capacity 4 gives "Hel" and returns 3.
    const size_t n = std::min<size_t>(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<uint32_t>(n);
}

void SysShowDialogItem(Dialog* dialog, int32_t id, bool shown) {
    if (!dialog) return;
    DialogShow(dialog->model, DialogFind(dialog->model, id), shown);
    dialog->dirty = true;
}

bool SysDialogItemShown(Dialog* dialog, int32_t id) {
    if (!dialog) return false;
    const int i = DialogFind(dialog->model, id);
    return i >= 0 && dialog->model.controls[i].visible;
}

void SysSetDialogFocus(Dialog* dialog, int32_t id) {
    if (!dialog) return;
    DialogSetFocus(dialog->model, DialogFind(dialog->model, id), true);
    dialog->dirty = true;
}

int32_t SysDialogFocus(Dialog* dialog) {
    if (!dialog || dialog->model.focus < 0) return kDialogNoId;
    return dialog->model.controls[dialog->model.focus].id;
}

void SysFocusMainWindow() {
    if (SDL_Window* window = SysMainWindow()) SDL_RaiseWindow(window);
}

void SysMessageBoxWithIcon(const char* caption, const char* text, MessageBoxIcon icon) {
    if (!caption) caption = "";
    if (!text) text = "";
    // Tried in order: the test handler, SDL's box, then SysMessageBox. A non-empty log variable
    // skips SDL's box even with a display, and a failed SDL box also falls through to the last
    // step.
    if (engine.icon_box_handler) {
        engine.icon_box_handler(caption, text, icon);
        return;
    }
    const char* box_log = std::getenv("QUOLA_MESSAGE_BOX_LOG");
    if (!IsHeadless() && !(box_log && *box_log)) {
        const Uint32 flags = icon == MessageBoxIcon::kInformation ? SDL_MESSAGEBOX_INFORMATION : SDL_MESSAGEBOX_WARNING;
        // The innermost dialog owns the box, if one is running.
        SDL_Window* parent = engine.current ? engine.current->window : nullptr;
        if (SDL_ShowSimpleMessageBox(flags, SysToUtf8(caption).c_str(), SysToUtf8(text).c_str(), parent) == 0) {
            SysMessageBoxToTerminal(caption, text);
            return;
        }
    }
    SysMessageBox(caption, text);  // the handler seam, the terminal, the box log file
}

void SysSetIconMessageBoxHandler(std::function<void(const char*, const char*, MessageBoxIcon)> handler) {
    // An empty function removes the handler and brings back the normal path.
    engine.icon_box_handler = std::move(handler);
}

void SysSetDialogHook(std::function<void(Dialog*)> hook) { engine.hook = std::move(hook); }

uint32_t SysDialogWindowId(Dialog* dialog) { return dialog ? dialog->window_id : 0; }

// Any output pointer may be null, and on failure none of them is written.
bool SysDialogItemRect(Dialog* dialog, int32_t id, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    if (!dialog) return false;
    const int i = DialogFind(dialog->model, id);
    if (i < 0) return false;
    const DialogRect& r = dialog->model.controls[i].rect;
    if (x) *x = r.x;
    if (y) *y = r.y;
    if (width) *width = r.w;
    if (height) *height = r.h;
    return true;
}

void SysDialogPixels(Dialog* dialog, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
    if (!dialog) return;
    // Redrawn from the model here, so changes the window has not shown yet are included. The dirty
    // flag stays as it was, and the window still gets its own paint.
    DialogPaint(dialog->model, dialog->pixels);
    if (pixels) *pixels = dialog->pixels;
    if (width) *width = dialog->model.width;
    if (height) *height = dialog->model.height;
}

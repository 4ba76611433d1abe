// The main window's message queue. SDL events are translated into window messages:
// close, activation, size, move, keys (system keys while Alt is held), characters in
// Latin-1, mouse moves, buttons and the wheel, shaped as the window procedure expects.
#include "sys/messages.h"

#include <SDL.h>

#include <deque>

#include "sys/gamepad.h"
#include "sys/keys.h"
#include "sys/raw_mouse.h"
#include "sys/text_encoding.h"
#include "sys/window_state.h"

namespace {

// Key-state flags of mouse messages.
constexpr uintptr_t kMkLButton = 0x01, kMkRButton = 0x02, kMkShift = 0x04, kMkControl = 0x08,
                    kMkMButton = 0x10;
// Bits of a key message's second parameter.
constexpr uint32_t kKeyAltDown = 1u << 29, kKeyWasDown = 1u << 30, kKeyReleased = 1u << 31;
// Size type of a window that was hidden (the platform's "max hide").
constexpr uintptr_t kSizeHidden = 4;

struct MessageQueue {
    std::deque<Message> queue;
    WindowProc proc = nullptr;
    uint32_t buttons = 0;  // SDL button mask as last seen
};
MessageQueue message_queue;

void Post(uint32_t id, uintptr_t wparam = 0, intptr_t lparam = 0) {
    Message m;
    m.id = id;
    m.wparam = wparam;
    m.lparam = lparam;
    message_queue.queue.push_back(m);
}

// Two 16-bit values in one parameter, as the platform packs points and sizes.
intptr_t Pack(int32_t low, int32_t high) {
    const uint32_t packed = (static_cast<uint32_t>(low) & 0xFFFFu) | ((static_cast<uint32_t>(high) & 0xFFFFu) << 16);
    return static_cast<intptr_t>(packed);
}

bool OurWindow(uint32_t window_id) {
    return window_id == 0 || window_id == SysMainWindowState().id;
}

// Left Alt turns keys into system keys, except together with Ctrl or right Alt. SDL
// reports AltGr (the third level of a European layout) as right Alt: it and Ctrl+Alt
// are the platform's AltGr chord, whose keys and characters stay ordinary ones.
// Deliberate: docs/deliberate-behaviours.md#right-alt-altgr
bool AltHeld(Uint16 mod) { return (mod & KMOD_LALT) != 0 && (mod & (KMOD_CTRL | KMOD_RALT | KMOD_MODE)) == 0; }

uint32_t KeyState(Uint16 mod) {
    uint32_t state = 0;
    if (mod & KMOD_SHIFT) state |= kKeyStateShift;
    if (mod & KMOD_CTRL) state |= kKeyStateControl;
    if (mod & KMOD_LALT) state |= kKeyStateAlt;
    if (mod & (KMOD_RALT | KMOD_MODE)) state |= kKeyStateAltGr;
    return state;
}

uintptr_t MouseFlags(uint32_t sdl_buttons) {
    uintptr_t flags = 0;
    if (sdl_buttons & SDL_BUTTON_LMASK) flags |= kMkLButton;
    if (sdl_buttons & SDL_BUTTON_RMASK) flags |= kMkRButton;
    if (sdl_buttons & SDL_BUTTON_MMASK) flags |= kMkMButton;
    const SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT) flags |= kMkShift;
    if (mod & KMOD_CTRL) flags |= kMkControl;
    return flags;
}

bool Minimised() {
    SDL_Window* window = SysMainWindowState().window;
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
}

void TranslateWindowEvent(const SDL_WindowEvent& e, bool& close_seen) {
    if (!OurWindow(e.windowID)) return;
    SDL_Window* window = SysMainWindowState().window;
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        Post(kMsgClose);
        close_seen = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST: {
        const bool active = e.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        SysMainWindowState().active = active;
        Post(kMsgActivate, (active ? 1u : 0u) | (Minimised() ? 0x10000u : 0u));
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
        Post(kMsgSize, kSizeMinimized, 0);
        break;
    case SDL_WINDOWEVENT_HIDDEN:
        Post(kMsgSize, kSizeHidden, 0);
        break;
    case SDL_WINDOWEVENT_SHOWN: {
        // Shown again (or for the first time): a restored size, unless it is still minimised.
        int w = 0, h = 0;
        if (window) SDL_GetWindowSize(window, &w, &h);
        Post(kMsgSize, Minimised() ? kSizeMinimized : kSizeRestored, Pack(w, h));
        break;
    }
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: {
        int w = 0, h = 0;
        if (window) SDL_GetWindowSize(window, &w, &h);
        Post(kMsgSize, e.event == SDL_WINDOWEVENT_MAXIMIZED ? kSizeMaximized : kSizeRestored, Pack(w, h));
        break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        const bool maximised = window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
        Post(kMsgSize, maximised ? kSizeMaximized : kSizeRestored, Pack(e.data1, e.data2));
        break;
    }
    case SDL_WINDOWEVENT_MOVED:
        Post(kMsgMove, 0, Pack(e.data1, e.data2));
        break;
    default:
        break;
    }
}

void TranslateKey(const SDL_KeyboardEvent& e) {
    if (!OurWindow(e.windowID)) return;
    const Uint16 mod = e.keysym.mod;
    const uint8_t vk = SysVirtualKey(e.keysym.sym, e.keysym.scancode, (mod & KMOD_NUM) != 0);
    if (vk == 0) return;
    const bool down = e.type == SDL_KEYDOWN;
    const bool alt = AltHeld(mod);
    // The left Alt key itself is a system key (its release comes with Alt no longer held);
    // right Alt, the AltGr key, is an ordinary one.
    const bool alt_key = e.keysym.sym == SDLK_LALT && (mod & (KMOD_CTRL | KMOD_RALT | KMOD_MODE)) == 0;
    const bool system = alt || alt_key || vk == kVkF10;
    uint32_t lparam = 1u | ((static_cast<uint32_t>(e.keysym.scancode) & 0xFFu) << 16);
    if (alt || alt_key) lparam |= kKeyAltDown;
    Message m;
    m.wparam = vk;
    m.key_state = KeyState(mod);
    if (down) {
        // Deliberate: docs/deliberate-behaviours.md#held-key-repeats
        if (e.repeat) lparam |= kKeyWasDown;
        m.id = system ? kMsgSysKeyDown : kMsgKeyDown;
    } else {
        lparam |= kKeyWasDown | kKeyReleased;
        m.id = system ? kMsgSysKeyUp : kMsgKeyUp;
    }
    m.lparam = static_cast<intptr_t>(lparam);
    message_queue.queue.push_back(m);
}

void TranslateText(const SDL_TextInputEvent& e) {
    if (!OurWindow(e.windowID)) return;
    const uint32_t id = AltHeld(static_cast<Uint16>(SDL_GetModState())) ? kMsgSysChar : kMsgChar;
    SysDecodeUtf8(e.text, [id](uint32_t cp) {
        if (cp <= 0xFF) Post(id, cp, 1);  // characters outside Latin-1 have no code here
    });
}

void TranslateButton(const SDL_MouseButtonEvent& e) {
    if (!OurWindow(e.windowID)) return;
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    uint32_t id = 0;
    switch (e.button) {
    case SDL_BUTTON_LEFT: id = down ? kMsgLButtonDown : kMsgLButtonUp; break;
    case SDL_BUTTON_RIGHT: id = down ? kMsgRButtonDown : kMsgRButtonUp; break;
    case SDL_BUTTON_MIDDLE: id = down ? kMsgMButtonDown : kMsgMButtonUp; break;
    default: return;
    }
    const uint32_t mask = SDL_BUTTON(e.button);
    if (down) message_queue.buttons |= mask;
    else message_queue.buttons &= ~mask;
    Post(id, MouseFlags(message_queue.buttons), Pack(e.x, e.y));
}

void TranslateWheel(const SDL_MouseWheelEvent& e) {
    if (!OurWindow(e.windowID) || e.y == 0) return;
    int32_t delta = e.y * 120;
    if (e.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
    // The wheel message carries screen coordinates.
    int wx = 0, wy = 0;
    if (SDL_Window* window = SysMainWindowState().window) SDL_GetWindowPosition(window, &wx, &wy);
    const uintptr_t wparam = (static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16) |
                             MouseFlags(message_queue.buttons);
    Post(kMsgMouseWheel, wparam, Pack(wx + e.mouseX, wy + e.mouseY));
}

void TranslateEvent(const SDL_Event& e, bool& close_seen) {
    switch (e.type) {
    case SDL_QUIT:
        // Closing the last window sends a window close and then a quit: one close message.
        if (!close_seen) Post(kMsgClose);
        close_seen = true;
        break;
    case SDL_WINDOWEVENT: TranslateWindowEvent(e.window, close_seen); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: TranslateKey(e.key); break;
    case SDL_TEXTINPUT: TranslateText(e.text); break;
    case SDL_MOUSEMOTION:
        if (!OurWindow(e.motion.windowID)) break;
        message_queue.buttons = e.motion.state;
        Post(kMsgMouseMove, MouseFlags(e.motion.state), Pack(e.motion.x, e.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: TranslateButton(e.button); break;
    case SDL_MOUSEWHEEL: TranslateWheel(e.wheel); break;
    default: SysGamepadTranslate(e); break;
    }
}

}  // namespace

void SysSetWindowProc(WindowProc proc) { message_queue.proc = proc; }

bool SysPeekMessage() {
    SysPollRawMice();  // raw mouse reports join the queue as raw-input messages
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_PumpEvents();
        SDL_Event event;
        bool close_seen = false;
        while (SDL_PollEvent(&event)) TranslateEvent(event, close_seen);
    }
    return !message_queue.queue.empty();
}

bool SysGetMessage(Message& out) {
    if (message_queue.queue.empty()) return false;
    out = message_queue.queue.front();
    message_queue.queue.pop_front();
    return true;
}

void SysPostMessage(const Message& message) { message_queue.queue.push_back(message); }

void SysPostQuitMessage(int32_t code) {
    Post(kMsgQuit, static_cast<uintptr_t>(static_cast<intptr_t>(code)));
}

void SysTranslateMessage(const Message& message) {
    if (message.id != kMsgKeyDown && message.id != kMsgSysKeyDown) return;
    const bool control_only = (message.key_state & kKeyStateControl) != 0 &&
                              (message.key_state & (kKeyStateAlt | kKeyStateAltGr)) == 0;
    if (message.id == kMsgKeyDown && control_only && message.wparam >= 0x41 && message.wparam <= 0x5A) {
        // Deliberate: docs/deliberate-behaviours.md#keys-as-platform
        // Ctrl+A..Ctrl+Z: the control characters 1..26 (SDL gives no text for them).
        Message ch;
        ch.id = kMsgChar;
        ch.wparam = message.wparam - 0x40;
        ch.lparam = message.lparam;
        message_queue.queue.push_front(ch);
        return;
    }
    switch (message.wparam) {
    case kVkReturn: case kVkBack: case kVkTab: case kVkEscape: {
        // SDL gives no text for these keys; the character comes next, before anything queued.
        Message ch;
        ch.id = message.id == kMsgKeyDown ? kMsgChar : kMsgSysChar;
        ch.wparam = message.wparam;  // 13, 8, 9 and 27: the codes equal the key codes
        ch.lparam = message.lparam;
        message_queue.queue.push_front(ch);
        break;
    }
    default:
        break;
    }
}

intptr_t SysDispatchMessage(const Message& message) {
    if (!message_queue.proc) return 0;
    return message_queue.proc(message.id, message.wparam, message.lparam);
}

void SysClearMessages() { message_queue.queue.clear(); }

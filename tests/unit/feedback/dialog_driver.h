// Drives a running dialog from a test: a script of steps run by the dialog's hook, one
// per time round its loop (a step returning false is tried again next time), and SDL
// events pushed to the dialog's window as a player's clicks, keys and typing.
#pragma once
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sys/dialog.h"

namespace dialogtest {

using Step = std::function<bool(Dialog*)>;

struct Script {
    std::vector<Step> steps;
    size_t next = 0;
    int calls = 0;
    bool Done() const { return next >= steps.size(); }
};

// Installs the script as the dialog hook (the first hook call, before init, is skipped).
inline void Drive(Script& script) {
    SysSetDialogHook([&script](Dialog* d) {
        if (script.calls++ == 0 || script.Done()) return;
        if (script.steps[script.next](d)) ++script.next;
    });
}
inline void Stop() { SysSetDialogHook(nullptr); }

inline void Push(SDL_Event e) { SDL_PushEvent(&e); }

inline void MouseButton(Dialog* d, int x, int y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SysDialogWindowId(d);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    Push(e);
}

inline void ClickAt(Dialog* d, int x, int y) {
    MouseButton(d, x, y, true);
    MouseButton(d, x, y, false);
}

// A click in the middle of the control.
inline void Click(Dialog* d, int32_t id) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    SysDialogItemRect(d, id, &x, &y, &w, &h);
    ClickAt(d, x + w / 2, y + h / 2);
}

inline void Key(Dialog* d, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SysDialogWindowId(d);
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    Push(e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    Push(e);
}

// UTF-8 text, as the platform's text input delivers it (in pieces of up to 31 bytes).
inline void Type(Dialog* d, const std::string& utf8) {
    for (size_t at = 0; at < utf8.size();) {
        size_t n = std::min<size_t>(utf8.size() - at, 31);
        while (n > 1 && at + n < utf8.size() && (static_cast<unsigned char>(utf8[at + n]) & 0xC0) == 0x80) --n;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SysDialogWindowId(d);
        std::memcpy(e.text.text, utf8.data() + at, n);
        e.text.text[n] = 0;
        Push(e);
        at += n;
    }
}

inline std::string ItemText(Dialog* d, int32_t id) {
    char buffer[8192];
    SysGetDialogItemText(d, id, buffer, sizeof buffer);
    return buffer;
}

}  // namespace dialogtest

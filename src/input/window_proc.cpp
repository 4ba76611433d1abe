// The main window's procedure: window messages become input states and events for
// the game module; the console's keys (toggle, input line, history, scrolling);
// activation, size and move; Alt+Enter between window and full screen.
#include "base/drawing_backend.h"
#include "input/window_proc.h"

#include <cstdio>
#include <cstring>

#include "base/config.h"
#include "base/host.h"
#include "base/log.h"
#include "base/module_params.h"
#include "input/gamepad.h"
#include "input/input.h"
#include "sys/gamepad.h"
#include "sys/frame_placement.h"
#include "sys/messages.h"
#include "sys/window.h"

ConsoleState console;
ScreenshotKeyState screenshot_key;

namespace {

// Messages the layer does not produce itself but the procedure answers.
constexpr uint32_t kMsgEraseBackground = 0x0014, kMsgSetCursor = 0x0020, kMsgSysCommand = 0x0112;
constexpr uint32_t kSizeHidden = 4;
constexpr uintptr_t kScSize = 0xF000, kScMove = 0xF010, kScMaximize = 0xF030, kScClose = 0xF060,
                    kScMonitorPower = 0xF170;

constexpr int32_t kVkBack = 0x08, kVkReturn = 0x0D, kVkMenu = 0x12, kVkPrior = 0x21, kVkNext = 0x22,
                  kVkEnd = 0x23, kVkUp = 0x26, kVkDown = 0x28, kVkF1 = 0x70, kVkF4 = 0x73;
constexpr intptr_t kKeyAltDown = intptr_t{1} << 29;
constexpr uint32_t kSectionSign = 0xA7;
constexpr int32_t kQuolaVersion = 6;

void MirrorConsoleVisible() { SetConsoleVisibleFlag(console.console_visible); }

bool ConsoleTakesKeys() { return config.enable_console != 0 && console.console_visible; }

void CopyText(char* dest, const char* src) { std::snprintf(dest, kConsoleInputBytes, "%s", src); }

// Game position of a point relative to the client_rect origin (both axes). The client
// rectangle is where the frame is shown (scaled into the window, bars around it), so a
// position in the bars is outside the game area: negative left of and above it.
struct GamePoint {
    float x, y;
};

float Scale(int32_t extent, int32_t video) {
    // A degenerate rectangle or mode would divide by zero: positions stay unscaled.
    if (extent <= 0 || video <= 0) return 1.0f;
    return static_cast<float>(extent) / static_cast<float>(video);
}

GamePoint ToGame(int32_t rx, int32_t ry) {
    const ClientRect& r = main_window.client_rect;
    return GamePoint{static_cast<float>(rx) / Scale(r.right - r.left, host.params.width),
                     static_cast<float>(ry) / Scale(r.bottom - r.top, host.params.height)};
}

// Pointer messages carry client coordinates as two 16-bit values, read as signed: while
// a button is held the pointer is captured and positions left of or above the client
// area are negative (the platform's signed point macros read them so).
GamePoint ClientPoint(intptr_t lparam) {
    const auto packed = static_cast<uint32_t>(lparam);
    const int32_t px = static_cast<int16_t>(packed & 0xFFFFu), py = static_cast<int16_t>(packed >> 16);
    const ClientRect& r = main_window.client_rect;
    return ToGame(px + main_window.origin_x - r.left, py + main_window.origin_y - r.top);
}

// The host's own command QUOLA_FRAME_GRAPH; the toggle character that opened the
// console may lead the line.
bool IsFrameGraphCommand(const char* line) {
    const char toggle = static_cast<char>(config.console_toggle_key & 0xFF);
    // Deliberate: docs/deliberate-behaviours.md#frame-graph-command
    if (toggle != 0 && line[0] == toggle) ++line;
    return std::strcmp(line, "QUOLA_FRAME_GRAPH") == 0;
}

void ConsoleEnter() {
    ConsoleWrite(console.console_input);
    console.history_write = (console.history_write + 1) % kConsoleHistory;
    console.history_browse = (console.history_write + 1) % kConsoleHistory;
    CopyText(console.console_history[console.history_write], console.console_input);
    ConsoleWrite("\n");
    if (std::strcmp(console.console_input, "QUOLA_INFO") == 0) {
        Log("QUOLA version %.4d\n", kQuolaVersion);
        Log("GL texture memory allocated: %d\n", drawing_backend->texture_memory ? drawing_backend->texture_memory() : 0);
    } else if (IsFrameGraphCommand(console.console_input)) {
        console.show_frame_graph = console.show_frame_graph ? 0 : 1;
        Log("frame-time graph %s\n", console.show_frame_graph ? "on" : "off");
    } else {
        ProgEvent e{};
        e.type = QUO_EV_CONSOLE_COMMAND;
        e.param = reinterpret_cast<intptr_t>(console.console_input);
        SendProgEvent(e);
    }
    console.console_input[0] = 0;
}

// True when the console took the key.
bool ConsoleKey(int32_t k) {
    switch (k) {
    case kVkF1: console.show_frame_rate = console.show_frame_rate ? 0 : 1; return true;
    case kVkDown:
        console.history_browse = (console.history_browse + 1) % kConsoleHistory;
        CopyText(console.console_input, console.console_history[console.history_browse]);
        return true;
    case kVkUp:
        console.history_browse = (console.history_browse + kConsoleHistory - 1) % kConsoleHistory;
        CopyText(console.console_input, console.console_history[console.history_browse]);
        return true;
    case kVkBack: {
        const size_t n = std::strlen(console.console_input);
        if (n > 0) console.console_input[n - 1] = 0;
        return true;
    }
    case kVkReturn: ConsoleEnter(); return true;
    default: return false;
    }
}

// The screenshot key is seen in the console too, and still reaches the module.
void ScreenshotKeyDown(int32_t k) {
    if (k != config.screenshot_key || k == 0) return;
    if (!screenshot_key.held) screenshot_key.requested = 1;
    screenshot_key.held = 1;
}

void ScreenshotKeyUp(int32_t k) {
    if (k == config.screenshot_key) screenshot_key.held = 0;
}

void KeyDown(int32_t k) {
    // Deliberate: docs/deliberate-behaviours.md#screenshot-key
    ScreenshotKeyDown(k);
    if (ConsoleTakesKeys()) {
        if (ConsoleKey(k)) return;
    } else {
        input_state[k] = 3;
        SendKeyEvent(QUO_EV_KEY_DOWN, k);
    }
    // Deliberate: docs/deliberate-behaviours.md#console-scroll-keys
    // Scrolling, whether or not the console is shown.
    if (k == kVkPrior) --console.console_scroll;
    else if (k == kVkNext) ++console.console_scroll;
    else if (k == kVkEnd) console.console_scroll = 0;
}

intptr_t Character(uint32_t c) {
    bool to_console = false;
    if (c == (static_cast<uint32_t>(config.console_toggle_key) & 0xFFu)) {
        if (config.enable_console != 0) {
            console.console_visible = console.console_visible ? 0 : 1;
            MirrorConsoleVisible();
        }
    }
    to_console = ConsoleTakesKeys();
    if (to_console) {
        // Deliberate: docs/deliberate-behaviours.md#toggle-character
        if (c == 8 || c == 13 || c == kSectionSign) return 1;
        const size_t n = std::strlen(console.console_input);
        if (n < kConsoleInputBytes - 1) {
            console.console_input[n] = static_cast<char>(c);
            console.console_input[n + 1] = 0;
        }
        return 1;
    }
    ProgEvent e{};
    e.type = QUO_EV_CHAR;
    e.param = static_cast<intptr_t>(c & 0xFFu);
    SendProgEvent(e);
    return 1;
}

void Activate(uintptr_t wparam) {
    const bool active = (wparam & 0xFFFFu) != 0 && ((wparam >> 16) & 0xFFFFu) == 0;
    host.window_active = active ? 1 : 0;
    const bool fullscreen = !host.params.windowed;
    if (!active && fullscreen) SysMinimiseMainWindow();
    if (!host.quit_requested) {
        ProgEvent e{};
        e.type = QUO_EV_ACTIVATE;
        e.param = active ? 1 : 0;
        SendProgEvent(e);
    }
    if (mixer && core_interface.version != 0 && ModuleRecordParams().pause_when_inactive) mixer->MIXR_SetActive(active ? 1 : 0);
    if (host.params.gl_active && fullscreen && drawing_backend->display_mode) {
        if (!drawing_backend->display_mode(active) && active) Log("Unable to restore screenmode.\n");
    }
    UpdateClientRect();
}

void Button(int32_t code, bool down, intptr_t lparam) {
    const GamePoint p = ClientPoint(lparam);
    const int32_t x = GamePixel(p.x), y = GamePixel(p.y);
    if (down) {
        SendPointerEvent(QUO_EV_BUTTON_DOWN, code, x, y);
        SendPointerEvent(QUO_EV_BUTTON_DOWN_AGAIN, code, x, y);
        input_state[code] = 3;
    } else {
        SendPointerEvent(QUO_EV_BUTTON_UP, code, x, y);
        input_state[code] = 0;
    }
}

void Wheel(uintptr_t wparam, intptr_t lparam) {
    const int32_t delta = static_cast<int16_t>((wparam >> 16) & 0xFFFFu);
    // This message's position is in screen coordinates, signed.
    const auto packed = static_cast<uint32_t>(lparam);
    const int32_t sx = static_cast<int16_t>(packed & 0xFFFFu), sy = static_cast<int16_t>(packed >> 16);
    const GamePoint p = ToGame(sx - main_window.client_rect.left, sy - main_window.client_rect.top);
    SendPointerEvent(QUO_EV_WHEEL, delta, GamePixel(p.x), GamePixel(p.y));
    input_state[QUO_IN_WHEEL] += delta;
}

void MouseMove(intptr_t lparam) {
    const GamePoint p = ClientPoint(lparam);
    input_value[QUO_IN_POINTER_X] = p.x;
    input_value[QUO_IN_POINTER_Y] = p.y;
    input_state[QUO_IN_POINTER_X] = GamePixel(p.x);
    input_state[QUO_IN_POINTER_Y] = GamePixel(p.y);
    SendPointerEvent(QUO_EV_POINTER_MOVE, 0, input_state[QUO_IN_POINTER_X], input_state[QUO_IN_POINTER_Y]);
}

}  // namespace

void SendKeyEvent(int32_t type, int32_t key) {
    ProgEvent e{};
    e.type = type;
    e.param = key;
    SendProgEvent(e);
}

void SendPointerEvent(int32_t type, int32_t code, int32_t x, int32_t y) {
    ProgEvent e{};
    e.type = type;
    e.param = 255;
    e.x = x;
    e.y = y;
    e.code = code;
    SendProgEvent(e);
}

void ResetWindowState() {
    console = ConsoleState{};
    main_window = MainWindowGeometry{};
}

intptr_t MainWindowProc(uint32_t id, uintptr_t wparam, intptr_t lparam) {
    const int32_t key = static_cast<int32_t>(wparam & 0xFFu);
    switch (id) {
    case kMsgDestroy:
        if (host.running && !main_window_life.replacing) SysPostQuitMessage(0);
        return 0;
    case kMsgClose:  // default processing destroys the window
        SysDestroyMainWindow();
        return 0;
    case kMsgMove: UpdateClientRect(); return 0;
    case kMsgSize:
        host.window_shown = (wparam == kSizeMinimized || wparam == kSizeHidden) ? 0 : 1;
        UpdateClientRect();
        return 0;
    case kMsgActivate: Activate(wparam); return 0;
    case kMsgEraseBackground:
    case kMsgSetCursor: return 1;
    case kMsgInput:
        if (ModuleRecordParams().raw_mouse && host.raw_mouse_available && window_hooks.raw_input)
            window_hooks.raw_input(wparam, lparam);
        return 0;
    case kMsgKeyDown: KeyDown(key); return 0;
    case kMsgKeyUp:
        ScreenshotKeyUp(key);
        input_state[key] = 0;
        SendKeyEvent(QUO_EV_KEY_UP, key);
        return 0;
    case kMsgChar: return Character(static_cast<uint32_t>(wparam & 0xFFu));
    case kMsgSysKeyDown:
        input_state[key] = 3;
        if (key == kVkMenu) return 0;  // Alt alone: no event, no window menu
        if (key == kVkReturn) {
            // Deliberate: docs/deliberate-behaviours.md#alt-enter
            // Alt+Enter: between window and full screen.
            ToggleRequestedWindowed();
            if (core_interface.ReInitVideo) core_interface.ReInitVideo();
            UpdateClientRect();
            return 0;
        }
        KeyDown(key);
        if (key == kVkF4 && (lparam & kKeyAltDown)) {
            // Alt+F4: the default processing closes the window (a window manager may have
            // taken the chord before; without one it reaches us).
            MainWindowProc(kMsgSysCommand, kScClose, 0);
        }
        return 0;
    case kMsgSysKeyUp:
        ScreenshotKeyUp(key);
        // Deliberate: docs/deliberate-behaviours.md#alt-letter-no-release
        input_state[key] = 0;  // no event: the release of an Alt chord is silent
        return 0;
    case kMsgSysCommand:
        if (wparam == kScSize || wparam == kScMove || wparam == kScMaximize || wparam == kScMonitorPower)
            return host.params.windowed ? 0 : 1;
        if (wparam == kScClose) SysDestroyMainWindow();  // default processing: close the window
        return 0;
    case kMsgMouseMove: MouseMove(lparam); return 0;
    case kMsgLButtonDown: Button(QUO_IN_LBUTTON, true, lparam); return 0;
    case kMsgLButtonUp: Button(QUO_IN_LBUTTON, false, lparam); return 0;
    case kMsgRButtonDown: Button(QUO_IN_RBUTTON, true, lparam); return 0;
    case kMsgRButtonUp: Button(QUO_IN_RBUTTON, false, lparam); return 0;
    case kMsgMButtonDown: Button(QUO_IN_MBUTTON, true, lparam); return 0;
    case kMsgMButtonUp: Button(QUO_IN_MBUTTON, false, lparam); return 0;
    case kMsgMouseWheel: Wheel(wparam, lparam); return 0;
    case kMsgGamepad: GamepadMessage(wparam, lparam); return 0;
    default: return 0;
    }
}

// The main window and its procedure: window creation for the video start-up, the
// client rectangle that pointer positions are scaled with, the console's keyboard
// side (visibility, input line, history, scrolling) and the key and pointer events.
#pragma once
#include <cstdint>

inline constexpr int kConsoleInputBytes = 512;  // at most 511 characters
inline constexpr int kConsoleHistory = 128;

struct ConsoleState {
    uint8_t console_visible = 0;
    char console_input[kConsoleInputBytes] = {};
    char console_history[kConsoleHistory][kConsoleInputBytes] = {};
    int32_t history_write = 0;
    int32_t history_browse = 0;
    int32_t console_scroll = 0;
    uint8_t show_frame_rate = 0;
    uint8_t show_frame_graph = 0;  // the frame-time graph (console command QUOLA_FRAME_GRAPH)
};
extern ConsoleState console;

// The screenshot key (quola.ini's screenshot_key): a press, not its auto-repeat, asks
// for a screenshot; RunFrame takes it after presenting and clears the request.
struct ScreenshotKeyState {
    uint8_t held = 0;
    uint8_t requested = 0;
};
extern ScreenshotKeyState screenshot_key;

struct ClientRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct MainWindowGeometry {
    // In a window: the client area in screen coordinates. In full screen: the screen,
    // or the centred area the frame is scaled into when the mode is served scaled.
    ClientRect client_rect;
    // Screen position of the window's client origin (pointer messages are relative to it).
    int32_t origin_x = 0, origin_y = 0;
};
extern MainWindowGeometry main_window;

struct MainWindowLife {
    // Set while a video re-initialisation replaces the window: destroying the old one is
    // no close and posts no quit (the re-initialisation posts the one the loop swallows).
    bool replacing = false;
};
extern MainWindowLife main_window_life;

// The window's first client size asked for by a driver (quola-run --window-size); zeros:
// quola.ini's window_scale chooses. A window replaced by a video restart (Alt+Enter
// there and back) leaves its size for the next window of the same video size.
struct MainWindowOpening {
    int32_t width = 0, height = 0;
    int32_t kept_width = 0, kept_height = 0;            // drawable pixels; 0: none kept
    int32_t kept_game_width = 0, kept_game_height = 0;  // the video size it showed
    bool kept_maximised = false;                        // it was maximised
};
extern MainWindowOpening main_window_opening;

// The window procedure's hook into this folder's own raw mice (raw_mouse.cpp), which
// sit beside it and not below it; the drawing back-end's window entries (geometry,
// display mode, texture memory) are in its record, base/drawing_backend.h.
struct WindowHooks {
    // The raw input handler of several mice (raw input messages).
    void (*raw_input)(uintptr_t wparam, intptr_t lparam) = nullptr;
};
extern WindowHooks window_hooks;

// The window: title the module's name; windowed with a client area of exactly the video
// size, centred; full screen a window of the mode at (0, 0). False (logged) on failure.
bool CreateMainWindow();
void DestroyMainWindow();
void UpdateClientRect();
// The screen point where a game position is shown: the frame's area on the screen,
// scaled; a whole game pixel goes to the middle of its block, so that it reads back as
// itself. At 1x the sum is left as it is.
void GameToScreen(double game_x, double game_y, double& screen_x, double& screen_y);

intptr_t MainWindowProc(uint32_t id, uintptr_t wparam, intptr_t lparam);

// Events to the module's Event callback (dropped when it has none).
void SendKeyEvent(int32_t type, int32_t key);
void SendPointerEvent(int32_t type, int32_t code, int32_t x, int32_t y);

// Back to the start state of the console and the window geometry (tests).
void ResetWindowState();

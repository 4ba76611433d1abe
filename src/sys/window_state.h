// The main window's state, shared by the window and message-queue pieces of the layer
// (internal to src/sys).
#pragma once
#include <cstdint>

#include "sys/frame_placement.h"

struct SDL_Window;

struct MainWindowState {
    SDL_Window* window = nullptr;
    uint32_t id = 0;      // SDL window id; events of other windows are not ours
    bool active = true;   // no focus-lost event seen since creation (or focus regained)
    ScaleMode scale_mode = ScaleMode::kInteger;
};
MainWindowState& SysMainWindowState();

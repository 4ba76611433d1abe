// Showing a newly made window without waiting for ever on the window system.
#pragma once

struct SDL_Window;

// How long a new window waits for the window manager to map it.
constexpr int kNewWindowShowTimeoutMs = 3000;

// Shows `window` and returns true once the window system has it mapped. False when it
// has not mapped it within timeout_ms: the window stays as it is and is taken as shown
// when the window system maps it later.
bool SysShowNewWindow(SDL_Window* window, int timeout_ms);

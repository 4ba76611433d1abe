// Showing a new window on Windows: SDL's show returns at once there.
#include "sys/window_show.h"

#include <SDL.h>

bool SysShowNewWindow(SDL_Window* window, int /*timeout_ms*/) {
    SDL_ShowWindow(window);
    return true;
}

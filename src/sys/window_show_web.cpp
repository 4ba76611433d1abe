// Showing a new window in a browser page: the window is the page's canvas, shown at once.
#include "sys/window_show.h"

#include <SDL.h>

bool SysShowNewWindow(SDL_Window* window, int) {
    SDL_ShowWindow(window);
    return true;
}

// Showing a new window on X11 with a deadline. SDL's X11 driver maps a window and then
// waits for its map notification without any limit; a window manager that is still
// starting (openbox then drops the request), or that ends holding it, leaves that wait
// hanging for ever. Here the window is mapped through Xlib, asked again while it is not,
// and its state polled until a deadline; once it is mapped SDL's own show finds it so
// and does not wait. Other drivers show it as SDL does.
#include "sys/window_show.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {
constexpr Uint64 kRequestAgainMs = 250;
}  // namespace

bool SysShowNewWindow(SDL_Window* window, int timeout_ms) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        SDL_ShowWindow(window);
        return true;
    }
    Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    const Uint64 start = SDL_GetTicks64();
    const Uint64 deadline = start + static_cast<Uint64>(timeout_ms > 0 ? timeout_ms : 0);
    Uint64 next_request = start;
    for (;;) {
        // A window manager that is still starting may drop a map request (openbox does):
        // unanswered, it is made again.
        if (SDL_GetTicks64() >= next_request) {
            XMapRaised(display, xwindow);
            XFlush(display);
            next_request += kRequestAgainMs;
        }
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, xwindow, &attributes) && attributes.map_state != IsUnmapped) {
            SDL_ShowWindow(window);  // mapped: SDL marks it shown (and focuses it without a manager)
            return true;
        }
        // A window the manager maps later is marked shown when its map notification is pumped.
        if (SDL_GetTicks64() >= deadline) return false;
        SDL_Delay(2);
    }
}

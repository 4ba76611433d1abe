// The one main window through SDL: video start-up, creation with the module's name as
// title, destruction (which tells the window procedure), focus and minimising.
#include "sys/window.h"

#include <SDL.h>

#include "sys/messages.h"
#include "sys/text_encoding.h"
#include "sys/window_state.h"

namespace {

MainWindowState window_state;

void DestroyQuietly() {
    if (!window_state.window) return;
    SDL_DestroyWindow(window_state.window);
    window_state.window = nullptr;
    window_state.id = 0;
}

}  // namespace

MainWindowState& SysMainWindowState() { return window_state; }

bool SysVideoInit() {
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_WasInit(SDL_INIT_EVENTS)) return true;
    return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

void SysVideoQuit() {
    DestroyQuietly();
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SysCreateMainWindow(const WindowSpec& spec) {
    if (!SysVideoInit()) return false;
    DestroyQuietly();  // a window left from before is replaced, not leaked
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (spec.fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
    if (spec.opengl) flags |= SDL_WINDOW_OPENGL;
    const std::string title = SysToUtf8(spec.title ? spec.title : "");
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          spec.width, spec.height, flags);
    if (!window) return false;
    window_state.window = window;
    window_state.id = SDL_GetWindowID(window);
    window_state.active = true;
    SDL_RaiseWindow(window);
    SDL_StartTextInput();
    return true;
}

void SysDestroyMainWindow() {
    if (!window_state.window) return;
    DestroyQuietly();
    Message destroy;
    destroy.id = kMsgDestroy;
    SysDispatchMessage(destroy);
}

bool SysHasMainWindow() { return window_state.window != nullptr; }

SDL_Window* SysMainWindow() { return window_state.window; }

bool SysMainWindowActive() {
    if (!window_state.window) return false;
    // The dummy driver never sends focus events: a window counts as active until it loses focus.
    if (window_state.active) return true;
    return (SDL_GetWindowFlags(window_state.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void SysMinimiseMainWindow() {
    if (window_state.window) SDL_MinimizeWindow(window_state.window);
}

// The one main window, created and destroyed through SDL.
#pragma once
#include <cstdint>

struct SDL_Window;

struct WindowSpec {
    const char* title = "";
    int32_t width = 640;
    int32_t height = 480;
    bool fullscreen = false;
    bool opengl = false;
};

// Starts the video subsystem (idempotent); false when no video driver works.
bool SysVideoInit();
void SysVideoQuit();
bool SysCreateMainWindow(const WindowSpec& spec);
// Destroys the main window; posts a destroy message to the window procedure.
void SysDestroyMainWindow();
bool SysHasMainWindow();
SDL_Window* SysMainWindow();
// The main window has the input focus.
bool SysMainWindowActive();
void SysMinimiseMainWindow();

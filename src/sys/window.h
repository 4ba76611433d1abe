// The one main window, created and destroyed through SDL, with the program's icon.
#pragma once
#include <cstdint>

struct SDL_Window;

// What the main window is created with.
struct MainWindowSettings {
    const char* title = "";
    int32_t width = 640;
    int32_t height = 480;
    bool fullscreen = false;
    bool opengl = false;
};

// Starts the video subsystem (idempotent); false when no video driver works, or when
// only a driver that shows nothing ('offscreen', 'dummy') would run and SDL_VIDEODRIVER
// did not ask for it.
bool SysVideoInit();
// Why the last SysVideoInit failed ("" when it did not).
const char* SysVideoError();
// SDL's drivers that draw into memory only.
bool SysIsHeadlessVideoDriver(const char* driver);
void SysVideoQuit();
bool SysCreateMainWindow(const MainWindowSettings& settings);
// Destroys the main window; posts a destroy message to the window procedure.
void SysDestroyMainWindow();
bool SysHasMainWindow();
SDL_Window* SysMainWindow();
// The main window has the input focus.
bool SysMainWindowActive();
void SysMinimiseMainWindow();
// Full screen without a display mode of its own: the main window, borderless, placed and
// sized to the display's bounds by us (where no window manager runs, none honours a
// full-screen request), then asked to be full screen for a window manager that hides its
// panels. False when the display's bounds are unknown or SDL refuses the request.
bool SysMainWindowCoverDisplay();
// Before a display mode switch: the main window borderless at the display's origin.
void SysMainWindowToDisplayOrigin();
// The largest area of the main window's client with the frame's aspect ratio, centred
// (the whole client when the shapes agree), in client coordinates; zeros without a window.
void SysMainWindowFrameArea(int32_t frame_width, int32_t frame_height, int32_t& x, int32_t& y, int32_t& width,
                            int32_t& height);

// The program's icon: our own 32 x 32 design (an amber ring with a tail on a rounded
// blue tile), kProgramIconSize squared words 0xAARRGGBB, rows top to bottom.
inline constexpr int32_t kProgramIconSize = 32;
void SysProgramIcon(uint32_t* pixels);
// Sets the main window's icon (title bar and task switcher) from 0xAARRGGBB words;
// false without a window or for an empty image. SysCreateMainWindow sets the program's.
bool SysSetMainWindowIcon(const uint32_t* argb, int32_t width, int32_t height);

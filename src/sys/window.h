// The one main window, created and destroyed through SDL, with the program's icon.
#pragma once
#include <cstdint>

#include "sys/frame_placement.h"

struct SDL_Window;

// What the desktop offers a new window, for choosing its first size.
struct MainWindowDesktop {
    int32_t usable_w = 0, usable_h = 0;  // the usable area of the window's display (0: unknown)
    int32_t border_w = 0, border_h = 0;  // the frame around the client area, where known
    double pixels_per_unit = 1.0;        // drawable pixels per window unit (high DPI: above 1)
};

// What the main window is created with.
struct MainWindowSettings {
    const char* title = "";
    int32_t width = 640;   // the client area in drawable pixels (the game's size at 1x)
    int32_t height = 480;
    bool fullscreen = false;
    bool opengl = false;
    // The player may resize and maximise the window (the frame is scaled into it).
    bool resizable = false;
    // Called once the window exists, still hidden: the client size to open with, in
    // drawable pixels (null: width x height), and whether to maximise it once shown.
    void (*first_size)(const MainWindowDesktop& desktop, int32_t& width, int32_t& height, bool& maximise) = nullptr;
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
// The main window is maximised (false without a window).
bool SysMainWindowMaximised();
// Full screen without a display mode of its own: the main window, borderless, placed and
// sized to the display's bounds by us (where no window manager runs, none honours a
// full-screen request), then asked to be full screen for a window manager that hides its
// panels. False when the display's bounds are unknown or SDL refuses the request.
bool SysMainWindowCoverDisplay();
// Before a display mode switch: the main window borderless at the display's origin.
void SysMainWindowToDisplayOrigin();
// How the frame fills the main window and the full screen (integer by default).
void SysSetFrameScaleMode(ScaleMode mode);
ScaleMode SysFrameScaleMode();
// The main window's drawable size in pixels (zeros without a window).
void SysMainWindowDrawableSize(int32_t& width, int32_t& height);
// Where the frame goes in the main window's drawable area, by the scale mode.
FramePlace SysMainWindowFramePlace(int32_t frame_width, int32_t frame_height);
// The same place in client (window) coordinates, which pointer messages use; with no
// frame shape (0 x 0) the whole client. Zeros without a window.
void SysMainWindowFrameArea(int32_t frame_width, int32_t frame_height, int32_t& x, int32_t& y, int32_t& width,
                            int32_t& height);

// The program's icon: our own 32 x 32 design (an amber ring with a tail on a rounded
// blue tile), kProgramIconSize squared words 0xAARRGGBB, rows top to bottom.
inline constexpr int32_t kProgramIconSize = 32;
void SysProgramIcon(uint32_t* pixels);
// Sets the main window's icon (title bar and task switcher) from 0xAARRGGBB words;
// false without a window or for an empty image. SysCreateMainWindow sets the program's.
bool SysSetMainWindowIcon(const uint32_t* argb, int32_t width, int32_t height);

// The one main window through SDL: video start-up, creation with the module's name as
// title and the program's icon, destruction (which tells the window procedure), focus
// and minimising.
#include "sys/window.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sys/messages.h"
#include "sys/text_encoding.h"
#include "sys/window_show.h"
#include "sys/window_state.h"

namespace {

MainWindowState window_state;
std::string video_error;  // why the last SysVideoInit failed

bool Requested(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// Coverage (0..1) of one icon pixel by the ring-with-tail shape, 4 x 4 samples.
float IconShapeCoverage(int32_t x, int32_t y) {
    constexpr float kCx = 15.0f, kCy = 14.5f, kOuter = 11.0f, kInner = 6.5f;
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f;
            const float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f;
            const float d = std::hypot(px - kCx, py - kCy);
            const bool ring = d <= kOuter && d >= kInner;
            // The tail: a bar along the diagonal from inside the ring out to the corner.
            const float along = ((px - 17.0f) + (py - 17.0f)) * 0.70710678f;
            const float across = std::fabs((px - 17.0f) - (py - 17.0f)) * 0.70710678f;
            const bool tail = along >= 0.0f && along <= 11.0f && across <= 2.0f;
            if (ring || tail) ++inside;
        }
    return static_cast<float>(inside) / 16.0f;
}

// Coverage of one pixel by the tile: a square with corners rounded at radius 6.
float IconTileCoverage(int32_t x, int32_t y) {
    constexpr float kRadius = 6.0f, kSize = static_cast<float>(kProgramIconSize);
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f;
            const float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f;
            const float cx = px < kRadius ? kRadius : (px > kSize - kRadius ? kSize - kRadius : px);
            const float cy = py < kRadius ? kRadius : (py > kSize - kRadius ? kSize - kRadius : py);
            if (std::hypot(px - cx, py - cy) <= kRadius) ++inside;
        }
    return static_cast<float>(inside) / 16.0f;
}

uint8_t Mix(uint8_t a, uint8_t b, float t) {
    return static_cast<uint8_t>(std::lround(static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t));
}

MainWindowDesktop DesktopOf(SDL_Window* window) {
    MainWindowDesktop desktop;
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) == 0) {
        desktop.usable_w = usable.w;
        desktop.usable_h = usable.h;
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0) {
        desktop.border_w = left + right;
        desktop.border_h = top + bottom;
    }
    int units_w = 0, units_h = 0, pixels_w = 0, pixels_h = 0;
    SDL_GetWindowSize(window, &units_w, &units_h);
    SDL_GetWindowSizeInPixels(window, &pixels_w, &pixels_h);
    if (units_w > 0 && pixels_w > 0) desktop.pixels_per_unit = static_cast<double>(pixels_w) / units_w;
    // The usable area and the borders are in window units: counted in pixels like the frame.
    desktop.usable_w = static_cast<int32_t>(desktop.usable_w * desktop.pixels_per_unit);
    desktop.usable_h = static_cast<int32_t>(desktop.usable_h * desktop.pixels_per_unit);
    desktop.border_w = static_cast<int32_t>(desktop.border_w * desktop.pixels_per_unit);
    desktop.border_h = static_cast<int32_t>(desktop.border_h * desktop.pixels_per_unit);
    return desktop;
}

// The first size the settings choose, centred on the window's display, before it is
// shown; true when the window is to be maximised once shown.
bool ApplyFirstSize(SDL_Window* window, const MainWindowSettings& settings) {
    const MainWindowDesktop desktop = DesktopOf(window);
    int32_t width = settings.width, height = settings.height;
    bool maximise = false;
    settings.first_size(desktop, width, height, maximise);
    const int units_w = static_cast<int>(std::lround(width / desktop.pixels_per_unit));
    const int units_h = static_cast<int>(std::lround(height / desktop.pixels_per_unit));
    int now_w = 0, now_h = 0;
    SDL_GetWindowSize(window, &now_w, &now_h);
    if (units_w <= 0 || units_h <= 0 || (units_w == now_w && units_h == now_h)) return maximise;
    SDL_SetWindowSize(window, units_w, units_h);
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display < 0 ? 0 : display),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(display < 0 ? 0 : display));
    return maximise;
}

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
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        video_error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    // Deliberate: docs/deliberate-behaviours.md#no-display
    // Without a display SDL falls back to a driver that shows nothing; the game would
    // run invisible. Those drivers serve only who asks for them by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!Requested("SDL_VIDEODRIVER") && driver && SysIsHeadlessVideoDriver(driver)) {
        video_error = std::string("no display: SDL found none (DISPLAY and WAYLAND_DISPLAY are not set or "
                                  "cannot be opened) and offered only its '") +
                      driver + "' driver, which shows nothing; set SDL_VIDEODRIVER to choose a driver";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    video_error.clear();
    return true;
}

const char* SysVideoError() { return video_error.c_str(); }

bool SysIsHeadlessVideoDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

void SysVideoQuit() {
    DestroyQuietly();
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SysCreateMainWindow(const MainWindowSettings& settings) {
    if (!SysVideoInit()) return false;
    DestroyQuietly();  // a window left from before is replaced, not leaked
    // A software window is shown through SDL's plain window framebuffer (on X11 shared
    // memory images): without this SDL draws it through an OpenGL renderer of its own,
    // which on a machine without a GPU is Mesa's llvmpipe, several times slower and with
    // its threads and memory. Default priority: SDL_FRAMEBUFFER_ACCELERATION still wins.
    if (!settings.opengl) SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    // Made hidden and then shown with a deadline: see window_show_posix.cpp.
    // High-DPI aware: the drawable is in the screen's own pixels, never stretched by the system.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
    if (settings.opengl) flags |= SDL_WINDOW_OPENGL;
    const std::string title = SysToUtf8(settings.title ? settings.title : "");
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          settings.width, settings.height, flags);
    if (!window) return false;
    window_state.window = window;
    window_state.id = SDL_GetWindowID(window);
    window_state.active = true;
    uint32_t icon[kProgramIconSize * kProgramIconSize];
    SysProgramIcon(icon);
    SysSetMainWindowIcon(icon, kProgramIconSize, kProgramIconSize);
    const bool maximise = settings.first_size && ApplyFirstSize(window, settings);
    if (!SysShowNewWindow(window, kNewWindowShowTimeoutMs))
        std::fprintf(stderr, "window: not shown by the window system within %d ms; the game goes on and the window "
                             "appears when it is shown\n", kNewWindowShowTimeoutMs);
    if (maximise) SDL_MaximizeWindow(window);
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

bool SysMainWindowMaximised() {
    return window_state.window && (SDL_GetWindowFlags(window_state.window) & SDL_WINDOW_MAXIMIZED) != 0;
}

namespace {

bool MainDisplayBounds(SDL_Rect& bounds) {
    const int display = SDL_GetWindowDisplayIndex(window_state.window);
    return SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) == 0 && bounds.w > 0 && bounds.h > 0;
}

}  // namespace

bool SysMainWindowCoverDisplay() {
    SDL_Window* window = window_state.window;
    SDL_Rect bounds;
    if (!window || !MainDisplayBounds(bounds)) return false;
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    SDL_SetWindowSize(window, bounds.w, bounds.h);
    return SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

void SysMainWindowToDisplayOrigin() {
    SDL_Window* window = window_state.window;
    SDL_Rect bounds;
    if (!window || !MainDisplayBounds(bounds)) return;
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
}

void SysSetFrameScaleMode(ScaleMode mode) { window_state.scale_mode = mode; }

ScaleMode SysFrameScaleMode() { return window_state.scale_mode; }

void SysMainWindowDrawableSize(int32_t& width, int32_t& height) {
    width = height = 0;
    if (!window_state.window) return;
    int w = 0, h = 0;
    if (SDL_GetWindowFlags(window_state.window) & SDL_WINDOW_OPENGL) SDL_GL_GetDrawableSize(window_state.window, &w, &h);
    else SDL_GetWindowSizeInPixels(window_state.window, &w, &h);
    width = w;
    height = h;
}

FramePlace SysMainWindowFramePlace(int32_t frame_width, int32_t frame_height) {
    int32_t w = 0, h = 0;
    SysMainWindowDrawableSize(w, h);
    return PlaceFrame(window_state.scale_mode, frame_width, frame_height, w, h);
}

void SysMainWindowFrameArea(int32_t frame_width, int32_t frame_height, int32_t& x, int32_t& y, int32_t& width,
                            int32_t& height) {
    x = y = width = height = 0;
    if (!window_state.window) return;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_state.window, &ww, &wh);
    width = ww;
    height = wh;
    if (frame_width <= 0 || frame_height <= 0 || ww <= 0 || wh <= 0) return;
    int32_t pw = 0, ph = 0;
    SysMainWindowDrawableSize(pw, ph);
    if (pw <= 0 || ph <= 0) return;
    const FramePlace place = PlaceFrame(window_state.scale_mode, frame_width, frame_height, pw, ph);
    // Drawable pixels to window units (the same on most screens; high DPI divides).
    const double ux = static_cast<double>(ww) / pw, uy = static_cast<double>(wh) / ph;
    x = static_cast<int32_t>(std::lround(place.x * ux));
    y = static_cast<int32_t>(std::lround(place.y * uy));
    width = static_cast<int32_t>(std::lround(place.width * ux));
    height = static_cast<int32_t>(std::lround(place.height * uy));
}

void SysProgramIcon(uint32_t* pixels) {
    for (int32_t y = 0; y < kProgramIconSize; ++y)
        for (int32_t x = 0; x < kProgramIconSize; ++x) {
            // Tile: blue, lighter at the top; shape: amber.
            const float t = static_cast<float>(y) / static_cast<float>(kProgramIconSize - 1);
            const uint8_t tile_r = Mix(0x2A, 0x0E, t), tile_g = Mix(0x6F, 0x2C, t), tile_b = Mix(0xB8, 0x5E, t);
            const float shape = IconShapeCoverage(x, y);
            const uint8_t r = Mix(tile_r, 0xF6, shape), g = Mix(tile_g, 0xB5, shape), b = Mix(tile_b, 0x3A, shape);
            const auto a = static_cast<uint8_t>(std::lround(IconTileCoverage(x, y) * 255.0f));
            pixels[y * kProgramIconSize + x] = (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
                                               (static_cast<uint32_t>(g) << 8) | b;
        }
}

bool SysSetMainWindowIcon(const uint32_t* argb, int32_t width, int32_t height) {
    if (!window_state.window || !argb || width <= 0 || height <= 0) return false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return false;
    SDL_SetWindowIcon(window_state.window, surface);  // SDL keeps its own copy
    SDL_FreeSurface(surface);
    return true;
}

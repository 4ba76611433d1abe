// The OpenGL context on the main window through SDL: the requested surface attributes,
// context creation with what was obtained, make-current, swaps, the client geometry,
// and the full-screen display mode test, switch and restore.
#include <SDL.h>

#include <cstdio>

#include "sys/gl.h"
#include "sys/gl_library.h"
#include "sys/window.h"

namespace {

// Sets up OpenGL on the main window through SDL and moves that window in and out of full screen.
// The pixel format must be requested before the window exists, because SDL reads the attributes
// when it creates the window; the context is then created on it. Nothing is kept here between
// calls: the window is fetched again each time. While a test double is current, the display mode
// functions only record the call in it and answer from its fields.
int Attribute(SDL_GLattr attr) {
    int value = 0;
    return SDL_GL_GetAttribute(attr, &value) == 0 ? value : 0;
}

// With no window, or when SDL reports an error as a negative index, display 0 is used.
int DisplayOfWindow() {
    SDL_Window* window = SysMainWindow();
    const int index = window ? SDL_GetWindowDisplayIndex(window) : 0;
    return index < 0 ? 0 : index;
}

// The display's mode of width x height at refresh Hz (0: its highest rate); false when none.
bool FindMode(int32_t width, int32_t height, int32_t refresh, SDL_DisplayMode& found) {
    const int display = DisplayOfWindow();
    const int count = SDL_GetNumDisplayModes(display);
    bool any = false;
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) != 0 || m.w != width || m.h != height) continue;
        if (refresh != 0 && m.refresh_rate != refresh) continue;
        // found is read only after a match has filled it, so callers may pass it uninitialised.
        // With 60 and 75 Hz listed and refresh 0, the 75 Hz mode wins; on equal rates the first
        // listed stays.
        if (!any || m.refresh_rate > found.refresh_rate) found = m;
        any = true;
    }
    return any;
}

std::string ModeText(const char* what, int32_t width, int32_t height, int32_t bits, int32_t refresh) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %dx%dx%d@%d", what, width, height, bits, refresh);
    return text;
}

}  // namespace

void SysGlRequestPixelFormat(const GlPixelFormat& requested) {
    SysVideoInit();
    // Drops what an earlier request set, so that attributes not named below are back at SDL's
    // defaults.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, requested.red_bits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, requested.green_bits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, requested.blue_bits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, requested.alpha_bits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, requested.depth_bits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, requested.double_buffer ? 1 : 0);
    if (kGlContextProfile != 0) SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, kGlContextProfile);
}

void* SysGlCreateContext(GlPixelFormat* obtained) {
    if (obtained) *obtained = GlPixelFormat{};
    SDL_Window* window = SysMainWindow();
    GlDouble* stand_in = SysGlCurrentDouble();
    // A double with fail_context set gives the same null as a real failure, with obtained already
    // reset.
    if (!window || (stand_in && stand_in->fail_context)) return nullptr;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return nullptr;
    SDL_GL_SetSwapInterval(0);  // the frame loop keeps its own period
    // SDL has made the new context current, so these queries describe it. Four channels of 8 bits
    // give color_bits 32.
    if (obtained) {
        obtained->red_bits = Attribute(SDL_GL_RED_SIZE);
        obtained->green_bits = Attribute(SDL_GL_GREEN_SIZE);
        obtained->blue_bits = Attribute(SDL_GL_BLUE_SIZE);
        obtained->alpha_bits = Attribute(SDL_GL_ALPHA_SIZE);
        obtained->color_bits = obtained->red_bits + obtained->green_bits + obtained->blue_bits + obtained->alpha_bits;
        obtained->depth_bits = Attribute(SDL_GL_DEPTH_SIZE);
        obtained->double_buffer = Attribute(SDL_GL_DOUBLEBUFFER) != 0;
    }
    return context;
}

bool SysGlMakeCurrent(void* context) {
    SDL_Window* window = SysMainWindow();
    // A null context releases the current one, which needs no window.
    if (!context) return SDL_GL_MakeCurrent(window, nullptr) == 0;
    return window && SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(context)) == 0;
}

void SysGlDeleteContext(void* context) {
    if (context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

void* SysGlCurrentContext() { return SDL_GL_GetCurrentContext(); }

void SysGlSwapBuffers() {
    if (SDL_Window* window = SysMainWindow()) SDL_GL_SwapWindow(window);
}

void SysGlClientGeometry(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom, int32_t& origin_x,
                         int32_t& origin_y) {
    left = top = right = bottom = origin_x = origin_y = 0;
    SDL_Window* window = SysMainWindow();
    if (!window) return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    // SDL's position is that of the client area, so the origin equals the top left corner: 800x600
    // at (100, 50) gives right 900 and bottom 650.
    left = origin_x = x;
    top = origin_y = y;
    right = x + w;
    bottom = y + h;
}

bool SysGlTestFullscreenMode(int32_t width, int32_t height, int32_t bits, int32_t refresh) {
    if (GlDouble* stand_in = SysGlCurrentDouble()) {
        stand_in->calls.push_back(ModeText("TestMode", width, height, bits, refresh));
        // The double decides by rate alone; the size and depth are only recorded.
        for (int32_t rate : stand_in->accepted_rates)
            if (rate == refresh) return true;
        return false;
    }
    SDL_DisplayMode mode;
    // A refresh of 0 is refused here without a search, though SysGlApplyFullscreenMode takes it as
    // the highest rate.
    return refresh != 0 && FindMode(width, height, refresh, mode);
}

bool SysGlApplyFullscreenMode(int32_t width, int32_t height, int32_t bits, int32_t refresh, bool* scaled) {
    if (scaled) *scaled = false;
    if (GlDouble* stand_in = SysGlCurrentDouble()) {
        stand_in->calls.push_back(ModeText("ApplyMode", width, height, bits, refresh));
        if (scaled) *scaled = stand_in->unlisted_size && !stand_in->refuse_apply;
        return !stand_in->refuse_apply;
    }
    SDL_Window* window = SysMainWindow();
    if (!window) return false;
    SDL_DisplayMode mode;
    // The exact rate comes first, then any rate of that size: asked for 75 Hz where only 60 is
    // listed, the second search finds 60. With refresh 0 the first search has already covered
    // every rate.
    if (FindMode(width, height, refresh, mode) || (refresh != 0 && FindMode(width, height, 0, mode))) {
        SysMainWindowToDisplayOrigin();
        // The mode is set first because SDL switches to the window's stored mode on entering full
        // screen; if either call fails, the scaled window below is tried.
        if (SDL_SetWindowDisplayMode(window, &mode) == 0 && SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0)
            return true;
    }
    // A size the display does not list (or refuses): the desktop-sized window, scaled into.
    if (!SysMainWindowCoverDisplay()) return false;
    if (scaled) *scaled = true;
    return true;
}

void SysGlRestoreDisplayMode() {
    if (GlDouble* stand_in = SysGlCurrentDouble()) {
        stand_in->calls.push_back("RestoreMode");
        return;
    }
    if (SDL_Window* window = SysMainWindow()) SDL_SetWindowFullscreen(window, 0);
}

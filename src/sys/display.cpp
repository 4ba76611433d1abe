// The display device on SDL: the primary surface is the main window; back surfaces
// are SDL surfaces of the display's pixel format; the window surface's pixels are lent to
// the one-pass presentation, and copies go to it scaled by the scale mode (a window of
// any size, a full-screen mode served by a desktop-sized window).
#include "sys/display.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "sys/window.h"

namespace {

// Modes a game written for old displays asks for; offered at the desktop depth and
// served as a full-screen window with the frame scaled.
constexpr DisplayMode kCommonModes[] = {
    {320, 200, 0, 0},   {320, 240, 0, 0},   {640, 400, 0, 0},   {640, 480, 0, 0},   {800, 600, 0, 0},
    {1024, 768, 0, 0},  {1152, 864, 0, 0},  {1280, 720, 0, 0},  {1280, 960, 0, 0},  {1280, 1024, 0, 0},
    {1600, 1200, 0, 0}, {1920, 1080, 0, 0},
};

// Picks the SDL format for a surface of this depth. Unlisted depths, 8 or 15 say, give UNKNOWN,
// which CreateSurface turns into kDisplayErrInvalidMode.
Uint32 FormatOfDepth(int32_t bits) {
    switch (bits) {
    case 16: return SDL_PIXELFORMAT_RGB565;
    case 24: return SDL_PIXELFORMAT_BGR24;  // packed blue, green, red in memory
    // This SDL format still takes four bytes a pixel, the top one unused; each pixel is one native
    // 0x00RRGGBB word.
    case 32: return SDL_PIXELFORMAT_RGB888;
    default: return SDL_PIXELFORMAT_UNKNOWN;
    }
}

// Counts bytes in memory rather than significant bits, so an RGB888 desktop gives 4 * 8 = 32, not
// 24. Mode matching in EnumModes and SetDisplayMode depends on this.
int32_t DepthOfFormat(Uint32 format) { return SDL_BYTESPERPIXEL(format) * 8; }

// Null for the primary, whose impl is never set here; callers test for that before using the
// result.
SDL_Surface* Sdl(DisplaySurface* s) { return static_cast<SDL_Surface*>(s->impl); }

class SdlDisplay : public DisplayDevice {
public:
    // The video start must come first, since SDL can count displays only once its video side is
    // running.
    bool Available() override { return SysVideoInit() && SDL_GetNumVideoDisplays() > 0; }

    bool ScalesUnlistedModes() override { return true; }

    uint32_t Create() override {
        if (!SysVideoInit()) return kDisplayErrGeneric;
        created_ = true;
        return kDisplayOk;
    }

    void Release() override {
        created_ = false;
        fullscreen_ = false;
        frame_width_ = frame_height_ = 0;
    }

    int32_t DesktopDepth() override {
        SDL_DisplayMode mode;
        // With no desktop mode to read, 32 bits is assumed, so callers always get a depth.
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 32;
        return DepthOfFormat(mode.format);
    }

    // Reports the display's own modes first, then the common ones it lacks. A callback that stops
    // the listing early still yields kDisplayOk; only a missing device or an unreadable mode list
    // is an error.
    uint32_t EnumModes(bool (*callback)(const DisplayMode&, void*), void* context) override {
        if (!created_) return kDisplayErrGeneric;
        std::vector<DisplayMode> modes;
        const int count = SDL_GetNumDisplayModes(0);
        if (count < 0) return kDisplayErrGeneric;
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(0, i, &m) == 0) modes.push_back({m.w, m.h, DepthOfFormat(m.format), m.refresh_rate});
        }
        const int32_t depth = DesktopDepth();
        for (DisplayMode m : kCommonModes) {
            m.bits = depth;
            // The refresh rate is left out of the comparison: a native 640x480x32 at 60 Hz already
            // hides the common 640x480, whose rate is 0 for unknown.
            const bool known = std::any_of(modes.begin(), modes.end(), [&](const DisplayMode& o) {
                return o.width == m.width && o.height == m.height && o.bits == m.bits;
            });
            if (!known) modes.push_back(m);
        }
        for (const DisplayMode& m : modes)
            if (!callback(m, context)) break;
        return kDisplayOk;
    }

    // Only records the choice; the window changes in SetDisplayMode. The flag decides the depth
    // CreatePrimary reports and whether ClientGeometry looks at the scaled area.
    uint32_t SetCooperativeLevel(bool fullscreen) override {
        if (!created_ || !SysMainWindow()) return kDisplayErrGeneric;
        fullscreen_ = fullscreen;
        return kDisplayOk;
    }

    uint32_t SetDisplayMode(int32_t width, int32_t height, int32_t bits) override {
        SDL_Window* window = SysMainWindow();
        if (!window || width <= 0 || height <= 0) return kDisplayErrInvalidMode;
        mode_width_ = width;
        mode_height_ = height;
        mode_bits_ = bits;
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
            if (m.w == width && m.h == height && DepthOfFormat(m.format) == bits) {
                // The display offers the exact mode: a real mode switch.
                SysMainWindowToDisplayOrigin();
                if (SDL_SetWindowDisplayMode(window, &m) == 0 &&
                    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0) {
                    return kDisplayOk;
                }
            }
        }
        // Any other mode: a full-screen window at the desktop's size, the frame scaled into it.
        if (!SysMainWindowCoverDisplay()) return kDisplayErrInvalidMode;
        return kDisplayOk;
    }

    void RestoreDisplayMode() override {
        if (SDL_Window* window = SysMainWindow()) SDL_SetWindowFullscreen(window, 0);
        mode_bits_ = 0;
    }

    // Makes a description of the window without pixels of its own: impl stays null, so Lock
    // refuses it. The caller gives it back through ReleaseSurface.
    uint32_t CreatePrimary(DisplaySurface** out) override {
        *out = nullptr;
        SDL_Window* window = SysMainWindow();
        if (!window) return kDisplayErrGeneric;
        auto* s = new DisplaySurface;
        s->primary = true;
        // The requested depth is reported even if the window really runs at the desktop's: after
        // 640x480x16 on a 32-bit desktop this is 16, back surfaces become 5-6-5, and CopyToWindow
        // converts them.
        s->bits = fullscreen_ && mode_bits_ ? mode_bits_ : DesktopDepth();
        SDL_GetWindowSize(window, &s->width, &s->height);
        *out = s;
        return kDisplayOk;
    }

    uint32_t CreateSurface(int32_t width, int32_t height, const DisplaySurface& like, DisplaySurface** out) override {
        *out = nullptr;
        const Uint32 format = FormatOfDepth(like.bits);
        if (format == SDL_PIXELFORMAT_UNKNOWN || width <= 0 || height <= 0) return kDisplayErrInvalidMode;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, like.bits, format);
        if (!surface) return kDisplayErrOutOfMemory;
        auto* s = new DisplaySurface;
        s->width = width;
        s->height = height;
        s->bits = like.bits;
        s->impl = surface;
        // The back-end's one surface is the frame's copy: its size is the frame's.
        frame_width_ = width;
        frame_height_ = height;
        *out = s;
        return kDisplayOk;
    }

    uint32_t CreateClipper(DisplaySurface*) override {
        // Copies into the window surface are clipped to it by SDL.
        return SysMainWindow() ? kDisplayOk : kDisplayErrGeneric;
    }

    // Accepts null. For a primary only the description is deleted, as there is no SDL surface
    // behind it.
    void ReleaseSurface(DisplaySurface* surface) override {
        if (!surface) return;
        if (surface->impl) SDL_FreeSurface(Sdl(surface));
        delete surface;
    }

    // On success the caller must step from row to row by *pitch, which may exceed width times
    // bytes per pixel, and call Unlock afterwards. On failure neither output is written.
    uint32_t Lock(DisplaySurface* surface, uint8_t** pixels, int32_t* pitch) override {
        SDL_Surface* s = surface->impl ? Sdl(surface) : nullptr;
        if (!s) return kDisplayErrGeneric;
        if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return kDisplayErrGeneric;
        *pixels = static_cast<uint8_t*>(s->pixels);
        *pitch = s->pitch;
        return kDisplayOk;
    }

    void Unlock(DisplaySurface* surface) override {
        SDL_Surface* s = surface->impl ? Sdl(surface) : nullptr;
        if (s && SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    }

    // Nothing in this class sets the lost flag, and the pixels live in system memory, so clearing
    // it is all there is to do.
    uint32_t Restore(DisplaySurface* surface) override {
        if (surface) surface->lost = false;
        return kDisplayOk;
    }

    uint32_t Blt(DisplaySurface*, const DisplayRect& dest_rect, DisplaySurface* source) override {
        SDL_Window* window = SysMainWindow();
        if (!window) return kDisplayErrSurfaceLost;
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(window, &wx, &wy);
        // Turns screen coordinates into window coordinates: with the window at (100, 50), a left
        // edge of 110 becomes 10. The rectangle from ClientGeometry therefore lands where it was
        // reported.
        SDL_Rect dest{dest_rect.left - wx, dest_rect.top - wy, dest_rect.right - dest_rect.left,
                      dest_rect.bottom - dest_rect.top};
        return CopyToWindow(window, source, dest);
    }

    uint32_t BltFast(DisplaySurface*, DisplaySurface* source) override {
        SDL_Window* window = SysMainWindow();
        if (!window) return kDisplayErrSurfaceLost;
        // Placed and scaled for the size the window really has now (a window manager may
        // still be resizing it, or may never have honoured the request).
        return CopyToWindow(window, source, FrameArea(source->width, source->height));
    }

    void ClientGeometry(DisplayRect& rect, int32_t& origin_x, int32_t& origin_y) override {
        SDL_Window* window = SysMainWindow();
        rect = DisplayRect{};
        origin_x = origin_y = 0;
        if (!window) return;
        int wx = 0, wy = 0, ww = 0, wh = 0;
        SDL_GetWindowPosition(window, &wx, &wy);
        SDL_GetWindowSize(window, &ww, &wh);
        origin_x = wx;
        origin_y = wy;
        // Where the frame is shown: scaled into the window (or the screen) by the scale mode.
        SDL_Rect area{0, 0, ww, wh};
        if (fullscreen_) area = FrameArea(mode_width_, mode_height_);
        else if (frame_width_ > 0 && frame_height_ > 0) area = FrameArea(frame_width_, frame_height_);
        rect = DisplayRect{wx + area.x, wy + area.y, wx + area.x + area.w, wy + area.y + area.h};
    }

    bool ReadPresented(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) override {
        SDL_Window* window = SysMainWindow();
        SDL_Surface* ws = window ? SDL_GetWindowSurface(window) : nullptr;
        if (!ws) return false;
        // Works on a converted copy, so the caller gets the same 32-bit layout whatever the
        // window's format is.
        SDL_Surface* copy = SDL_ConvertSurfaceFormat(ws, SDL_PIXELFORMAT_RGB888, 0);
        if (!copy) return false;
        width = copy->w;
        height = copy->h;
        pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        // Copied row by row because SDL rows may be padded while the result is packed at width
        // words a row.
        for (int y = 0; y < height; ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * static_cast<size_t>(width)],
                        static_cast<uint8_t*>(copy->pixels) + static_cast<ptrdiff_t>(y) * copy->pitch,
                        static_cast<size_t>(width) * 4u);
        SDL_FreeSurface(copy);
        return true;
    }

    bool LockWindowPixels(WindowPixels& out) override {
        out = WindowPixels{};
        SDL_Window* window = SysMainWindow();
        SDL_Surface* ws = window ? SDL_GetWindowSurface(window) : nullptr;
        if (!ws) return false;
        switch (ws->format->format) {
        case SDL_PIXELFORMAT_RGB888:
        case SDL_PIXELFORMAT_ARGB8888: out.bits = 32; break;
        case SDL_PIXELFORMAT_BGR24: out.bits = 24; break;
        case SDL_PIXELFORMAT_RGB565: out.bits = 16; break;
        default: return false;  // another layout: through the back surface and SDL's copy
        }
        if (SDL_MUSTLOCK(ws) && SDL_LockSurface(ws) != 0) return false;
        locked_ = ws;
        out.pixels = static_cast<uint8_t*>(ws->pixels);
        out.pitch = ws->pitch;
        out.width = ws->w;
        out.height = ws->h;
        out.hold_last_shown = ws->userdata == this;
        return true;
    }

    uint32_t ShowWindowPixels() override {
        SDL_Window* window = SysMainWindow();
        if (locked_) locked_->userdata = this;  // the mark of a surface this device showed
        if (locked_ && SDL_MUSTLOCK(locked_)) SDL_UnlockSurface(locked_);
        locked_ = nullptr;
        if (!window) return kDisplayErrSurfaceLost;
        return SDL_UpdateWindowSurface(window) == 0 ? kDisplayOk : kDisplayErrSurfaceLost;
    }

private:
    // The frame's place in the window by the scale mode (window units).
    static SDL_Rect FrameArea(int32_t frame_width, int32_t frame_height) {
        SDL_Rect r{0, 0, 0, 0};
        SysMainWindowFrameArea(frame_width, frame_height, r.x, r.y, r.w, r.h);
        return r;
    }

    uint32_t CopyToWindow(SDL_Window* window, DisplaySurface* source, SDL_Rect dest) {
        SDL_Surface* ws = SDL_GetWindowSurface(window);
        SDL_Surface* src = Sdl(source);
        if (!ws || !src) return kDisplayErrSurfaceLost;
        ws->userdata = nullptr;  // written here, not by the window-pixels path
        if (dest.w != ws->w || dest.h != ws->h) SDL_FillRect(ws, nullptr, SDL_MapRGB(ws->format, 0, 0, 0));  // the bars
        int rc = 0;
        if (dest.w == src->w && dest.h == src->h) {
            rc = SDL_BlitSurface(src, nullptr, ws, &dest);
        } else if (src->format->format == ws->format->format) {
            rc = SDL_BlitScaled(src, nullptr, ws, &dest);
        } else {
            // Scaling between two formats takes SDL's slow path: convert first, then scale.
            SDL_Surface* same = SDL_ConvertSurface(src, ws->format, 0);
            if (!same) return kDisplayErrGeneric;
            rc = SDL_BlitScaled(same, nullptr, ws, &dest);
            SDL_FreeSurface(same);
        }
        if (rc != 0) return kDisplayErrGeneric;
        return SDL_UpdateWindowSurface(window) == 0 ? kDisplayOk : kDisplayErrSurfaceLost;
    }

    bool created_ = false;
    bool fullscreen_ = false;
    int32_t mode_width_ = 0, mode_height_ = 0, mode_bits_ = 0;
    int32_t frame_width_ = 0, frame_height_ = 0;
    // The window surface between LockWindowPixels and ShowWindowPixels. Its user data is
    // this device while it holds what ShowWindowPixels showed; a surface SDL makes anew
    // (a resize, a new window) starts without it.
    SDL_Surface* locked_ = nullptr;
};

// A null `current` stands for the built-in SDL device, so SysDisplay always has one to return.
struct DisplaySelection {
    SdlDisplay sdl;
    DisplayDevice* current = nullptr;
};
DisplaySelection display_selection;

}  // namespace

DisplayDevice& SysDisplay() {
    return display_selection.current ? *display_selection.current : display_selection.sdl;
}

// The pointer is kept but not owned: the installed device must outlive its use, and null has to be
// set before it is destroyed.
void SysSetDisplay(DisplayDevice* device) { display_selection.current = device; }

bool SysSaveBMP(const char* path, const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    if (!path || width <= 0 || height <= 0 ||
        pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return false;
    // The SDL surface borrows the caller's pixels without copying them, so freeing it leaves the
    // vector intact. The const_cast is needed for the signature; saving only reads.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels.data()), width, height, 32,
                                                        width * 4, SDL_PIXELFORMAT_RGB888);
    if (!s) return false;
    const bool ok = SDL_SaveBMP(s, path) == 0;
    SDL_FreeSurface(s);
    return ok;
}

// Bringing OpenGL up: detection, InitOpenGL with the full-screen refresh-rate search,
// the context on the main window with its "Requested"/"Got" lines, the adequacy test,
// the frame-buffer record, and the functions of the OpenGL record the window procedure
// and frame capture call.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/host.h"
#include "base/log.h"
#include "base/module_params.h"
#include "gfx/bitmap_table.h"
#include "gfx/frame_changes.h"
#include "gfx/gfx_state.h"
#include "gl/gl_backend.h"
#include "gl/gl_internal.h"
#include "input/input.h"
#include "input/window_proc.h"
#include "sys/window.h"

GlState gl_state;

namespace {

constexpr int32_t kRefreshRates[] = {75, 70, 65, 60};
constexpr int32_t kRequiredTextureSize = 1024;

bool BindOpenGL(const char* file) { return SysGlBind(file); }
void UnbindOpenGL() { SysGlUnbind(); }

const char* GlText(GLenum name) {
    const GLubyte* s = gl::GetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

// The main window as an OpenGL window: its surface is made with the requested format.
bool CreateGLWindow(const GlPixelFormat& requested) {
    SysGlRequestPixelFormat(requested);
    // The window procedure's creation asks for an OpenGL window while the flag is set;
    // the flag itself is set for good only once the context exists.
    const uint8_t was = ExchangeHostGlActive(1);
    const bool ok = CreateMainWindow();
    ExchangeHostGlActive(was);
    return ok;
}

// Full screen: the best of 75/70/65/60 Hz the display passes, logged on one line, then applied.
bool SetFullscreenMode() {
    const int32_t w = host.params.width, h = host.params.height, bits = host.params.bpp;
    Log("Refresh rate: ");
    int32_t chosen = 0;
    for (int32_t rate : kRefreshRates) {
        Log("%dHz", rate);
        if (SysGlTestFullscreenMode(w, h, bits, rate)) {
            Log(" Ok.\n");
            chosen = rate;
            break;
        }
        Log(" -> ");
    }
    if (chosen == 0) Log(" DEFAULT.\n");
    gl_state.refresh_rate = chosen;
    bool scaled = false;
    if (!SysGlApplyFullscreenMode(w, h, bits, chosen, &scaled)) return false;
    gl_state.fullscreen_scaled = scaled;
    return true;
}

// Colour 32 bits as 8/8/8/8, depth 16 bits when the module's record asks for a depth
// buffer (read from the record itself), double buffered.
GlPixelFormat RequestedFormat() {
    GlPixelFormat requested;
    requested.red_bits = requested.green_bits = requested.blue_bits = requested.alpha_bits = 8;
    requested.color_bits = 32;
    requested.depth_bits = host.prog && host.prog->params.depth_buffer ? 16 : 0;
    requested.double_buffer = true;
    return requested;
}

bool CreateGLContext() {
    gl_state.gl_hdc = SysMainWindow();
    const GlPixelFormat requested = RequestedFormat();
    Log("Requested ");
    LogPixelFormat(requested);
    // The window system chose the format when the window was made; the context shows it.
    GlPixelFormat obtained;
    void* context = gl_state.gl_hdc ? SysGlCreateContext(&obtained) : nullptr;
    Log("Got ");
    LogPixelFormat(obtained);
    gl_state.gl_hrc = context;
    if (!context) return false;
    SysGlMakeCurrent(context);
    gl_state.current_gl_target = nullptr;
    ActivateScreenContext();
    return true;
}

bool IsGLImplementationAdequate() {
    Log("-Is GL Implementation Adequate ?\n");
    const char* vendor = GlText(GL_VENDOR);
    const char* renderer = GlText(GL_RENDERER);
    if (std::strstr(vendor, "Microsoft Corporation") && std::strstr(renderer, "GDI Generic")) {
        Log("GL implementation inadequate: not allowing '%s: %s' GL imp\n", vendor, renderer);
        return false;
    }
    if (!gl::GetString(GL_EXTENSIONS)) return false;
    GLint max_size = 0;
    gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    gl_state.max_texture_size = max_size;
    if (max_size < kRequiredTextureSize) {
        Log("GL implementation inadequate: 1024+ tex needed, got only %d\n", max_size);
        return false;
    }
    Log("GL implementation pass: max texture size %d (required 1024)\n", max_size);
    void* buffer = std::malloc(static_cast<size_t>(kRequiredTextureSize) * kRequiredTextureSize * 4u);
    if (!buffer) return false;
    DiscardGlErrors();  // only the test image's own error counts
    GLuint texture = 0;
    gl::GenTextures(1, &texture);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kRequiredTextureSize, kRequiredTextureSize, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, buffer);
    std::free(buffer);
    const bool refused = gl::GetError() != GL_NO_ERROR;
    gl::DeleteTextures(1, &texture);
    if (refused) {
        Log("GL implementation inadequate: no 32-bit RGBA textures\n");
        return false;
    }
    Log("GL implementation pass: 32-bit RGBA textures\n");
    Log("GL implementation ok!\n");
    return true;
}

// The frame buffer: the "QUO_FRAME_BUFFER" record at the video size with a fresh zeroed buffer.
void PrepareFrameBuffer() {
    const HostFrameBufferLookup own_lookup;
    // Deliberate: docs/deliberate-behaviours.md#frame-buffer-load
    Bitmap* fb = core_interface.LoadBitmap ? core_interface.LoadBitmap("QUO_FRAME_BUFFER") : nullptr;
    if (!fb) return;
    gfx.render_target = fb;
    gfx.frame_buffer = fb;
    // The load above gives pixels left from an earlier start a texture; it would outlive
    // them (and the rebuild after a restart drops names without deleting them).
    DeleteBitmapTexture(fb);
    if (fb->pixels) {
        if (fb->codec_owned) ReleaseFramePixels(*fb);
        else std::free(fb->pixels);
        fb->pixels = nullptr;
        fb->codec_owned = 0;
    }
    fb->width = host.params.width;
    fb->height = host.params.height;
    const size_t count = static_cast<size_t>(fb->width > 0 ? fb->width : 0) * static_cast<size_t>(fb->height > 0 ? fb->height : 0);
    fb->pixels = static_cast<uint32_t*>(std::calloc(count ? count : 1, sizeof(uint32_t)));
    NoteFrameBufferDrawn();
    if (!fb->pixels) {
        Log("ERROR: out of memory for the frame buffer %dx%d\n", fb->width, fb->height);
        return;
    }
    AddTextureMemory(static_cast<int64_t>(count) * 4);
}

void DestroyGLWindow() {
    if (!host.params.windowed) SysGlRestoreDisplayMode();
    DestroyMainWindow();
}

}  // namespace

void DiscardGlErrors() {
    for (int i = 0; i < 16 && gl::GetError() != GL_NO_ERROR; ++i) {
    }
}

void GlQueryGeometry(MainWindowGeometry& geometry) {
    ClientRect& r = geometry.client_rect;
    SysGlClientGeometry(r.left, r.top, r.right, r.bottom, geometry.origin_x, geometry.origin_y);
    if (!host.params.windowed || gl_state.stage_framebuffer) {
        // Where the frame is on the screen (the scaled stage's area, or the whole window
        // in a mode of the video size), so pointers scale as in software.
        int32_t x = 0, y = 0, w = 0, h = 0;
        SysMainWindowFrameArea(host.params.width, host.params.height, x, y, w, h);
        r = ClientRect{geometry.origin_x + x, geometry.origin_y + y, geometry.origin_x + x + w,
                       geometry.origin_y + y + h};
    }
}

// Full screen: leaving the window gives the desktop its mode back, returning takes it again.
bool GlSwitchDisplayMode(bool active) {
    if (!active) {
        SysGlRestoreDisplayMode();
        return true;
    }
    bool scaled = false;
    return SysGlApplyFullscreenMode(host.params.width, host.params.height, host.params.bpp, gl_state.refresh_rate,
                                    &scaled);
}

int32_t GlTextureMemory() { return gl_state.gl_texture_memory; }

// Frame capture for an outside driver (quola-run): the frame last drawn, top row first.
bool GlReadFrameForDriver(uint32_t* pixels, int32_t width, int32_t height) {
    std::vector<uint32_t> frame;
    int32_t w = 0, h = 0;
    if (!ReadGlFrame(frame, w, h) || w != width || h != height) return false;
    std::memcpy(pixels, frame.data(), frame.size() * sizeof(uint32_t));
    return true;
}

void LogPixelFormat(const GlPixelFormat& format) {
    Log("PixelFormat: %d ColorBits, %d DepthBits\n", format.color_bits, format.depth_bits);
}

bool DetectOpenGL() {
    if (!BindOpenGL(kGlLibraryName)) return false;
    UnbindOpenGL();
    return SysGlWindowSystemOffersOpenGL();
}

bool InitOpenGL() {
    gl_state.gl_texture_memory = 0;
    gl_state.fullscreen_scaled = false;
    if (!CreateGLWindow(RequestedFormat())) {
        Log("<= Unable to create window!\n");
        return false;
    }
    if (!host.params.windowed && !SetFullscreenMode()) {
        DestroyMainWindow();
        return false;
    }
    // The library was found by DetectOpenGL moments before; if it is gone now, the start
    // fails as a context failure does, so that no empty entry is ever reached.
    if (!BindOpenGL(kGlLibraryName) || !CreateGLContext()) {
        Log("<= Unable to enable GL!\n");
        if (gl_state.gl_hrc) SysGlDeleteContext(gl_state.gl_hrc);
        gl_state.gl_hrc = nullptr;
        gl_state.gl_hdc = nullptr;
        DestroyGLWindow();
        return false;
    }
    SetGlActive(1);
    InstallDrawingBackend(opengl_backend);
    Setup2DState(host.params.width, host.params.height, GlOrientation::kTopDown);
    DetectGLExtensions();
    Log("GL vendor: '%s'\n", GlText(GL_VENDOR));
    Log("GL renderer: '%s'\n", GlText(GL_RENDERER));
    Log("GL version: '%s'\n", GlText(GL_VERSION));
    if (!IsGLImplementationAdequate()) {
        ShutdownOpenGL();
        return false;
    }
    if (gl_state.fullscreen_scaled &&
        !CreateScreenStage(host.params.width, host.params.height, RequestedFormat().depth_bits)) {
        Log("<= [FAIL] %dx%d full screen is served scaled, which needs framebuffer objects\n", host.params.width,
            host.params.height);
        ShutdownOpenGL();
        return false;
    }
    // A window is scaled through the stage too; without framebuffer objects it stays
    // the game's size at its lower left corner.
    if (host.params.windowed && !CreateScreenStage(host.params.width, host.params.height, RequestedFormat().depth_bits))
        Log("> the window is not scaled: OpenGL offers no complete framebuffer object of %dx%d\n", host.params.width,
            host.params.height);
    PrepareFrameBuffer();
    UpdateClientRect();
    Log("<= GL init ok\n");
    if (!host.params.windowed) {
        // There is no Start-menu window to hide on this platform; the line stays.
        Log("> Hiding StartBar(r)..\n");
    }
    for (int i = 0; i < kInputCodes; ++i) {
        input_state[i] = 0;
        input_value[i] = 0.0f;
    }
    return true;
}

void SwapGlBuffers() { PresentScreen(); }

bool ReadGlFrame(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
    if (!gl_state.gl_hrc || host.params.width <= 0 || host.params.height <= 0) return false;
    width = host.params.width;
    height = host.params.height;
    ReadPixelsTopDown(width, height, pixels);
    return true;
}

void ReadPixelsTopDown(int32_t width, int32_t height, std::vector<uint32_t>& pixels) {
    const size_t row = static_cast<size_t>(width);
    std::vector<uint32_t> bottom_up(row * static_cast<size_t>(height));
    gl::PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl::ReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bottom_up.data());
    pixels.resize(bottom_up.size());
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * row], &bottom_up[static_cast<size_t>(height - 1 - y) * row], row * 4u);
}

void ResetGlState() { gl_state = GlState{}; }

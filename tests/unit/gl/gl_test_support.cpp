// The OpenGL tests' shared fixtures.
#include "gl_test_support.h"
#include "support/log_since.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/cache_area.h"
#include "base/config.h"
#include "base/host.h"
#include "base/log.h"
#include "core/services.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "gl/gl_api.h"
#include "input/input.h"
#include "input/window_proc.h"
#include "video/video_services.h"
#include "video/video_state.h"

namespace gltest {

ModuleDouble module;

namespace {
int32_t RecordEvent(ProgEvent e) {
    module.events.push_back(e);
    return 0;
}
void NoFrame(float) {}
// Console line at which the running test's log begins; the log helpers below look from here on, so
// lines of earlier tests do not count.
int ring_start = 0;
}  // namespace

void ResetAll(int32_t width, int32_t height, bool windowed) {
    // Comes first because StopVideo still needs the old gl_state, host and services table, which
    // the lines below wipe.
    if (gl_state.gl_hrc || host.params.gl_active) StopVideo();
    ResetVideoState();
    std::memset(static_cast<void*>(&cache_area), 0, sizeof cache_area);
    ResetGfxState();
    ResetGlState();
    host = HostState{};
    core_interface = CoreInterface{};
    BuildCoreInterface();
    config = Config{};
    config.window_scale = 1;  // windows at the game's size; the scaled cases set their own
    std::memset(input_state, 0, sizeof input_state);
    std::memset(input_value, 0, sizeof input_value);
    ResetWindowState();
    window_hooks = WindowHooks{};
    module = ModuleDouble{};
    std::snprintf(module.record.name, sizeof module.record.name, "%s", "gl test");
    module.record.params.width = width;
    module.record.params.height = height;
    module.record.params.bpp = 32;
    module.record.params.windowed = windowed ? 1 : 0;
    module.record.Event = RecordEvent;
    module.record.Frame = NoFrame;
    module.record.core = &core_interface;
    host.prog = &module.record;
    // The host works on its own copy of the mode, so a later change has to go to both, as with
    // use_3d and gl_active below.
    host.params = module.record.params;
    AllocateConsoleRing();
    // Taken last, so the log begins with what video start-up writes.
    ring_start = ConsoleCurrentLine();
}

bool StartWithOpenGL(int32_t width, int32_t height, bool windowed) {
    ResetAll(width, height, windowed);
    host.params.use_3d = module.record.params.use_3d = 1;
    return StartVideo() && host.params.gl_active != 0;
}

void StopVideo() {
    // Goes back to the screen before the shutdown; the test of gl_hrc skips the call when there is
    // no OpenGL context.
    if (gl_state.gl_hrc && gl_state.current_gl_target) core_interface.SetRenderTarget(nullptr, QUO_GL_RENDER_TARGET);
    ShutdownVideo();
    host.params.gl_active = 0;
    if (host.prog) host.prog->params.gl_active = 0;
}

std::vector<std::string> LogLines() { return LogSince(ring_start).Lines(); }
bool Logged(const std::string& line) { return LogSince(ring_start).Has(line); }
bool LoggedInOrder(const std::vector<std::string>& wanted) { return LogSince(ring_start).InOrder(wanted); }

Frame ReadFrame(int32_t width, int32_t height) {
    Frame f;
    f.width = width;
    f.height = height;
    std::vector<uint32_t> bottom_up(static_cast<size_t>(width) * height);
    // With 4-byte pixels a row is already a multiple of 4 bytes, so no padding creeps in. A
    // leftover alignment of 8 would pad a row of odd width and run past the end of bottom_up.
    gl::PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl::ReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bottom_up.data());
    f.pixels.resize(bottom_up.size());
    // OpenGL hands over the bottom row first, so for height 150 output row 0 comes from row 149.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&f.pixels[static_cast<size_t>(y) * width], &bottom_up[static_cast<size_t>(height - 1 - y) * width],
                    static_cast<size_t>(width) * 4u);
    return f;
}

// Compares the four channels one by one, alpha included, and returns an empty string on a match,
// so a test can expect "" and gets both words printed on failure.
std::string ComparePixel(uint32_t expected, uint32_t got, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int e = static_cast<int>((expected >> shift) & 0xFFu), g = static_cast<int>((got >> shift) & 0xFFu);
        if (std::abs(e - g) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "expected 0x%08X, got 0x%08X", expected, got);
            return text;
        }
    }
    return "";
}

Bitmap* SolidBitmap(const char* name, int32_t w, int32_t h, uint32_t color) {
    Bitmap* b = ::CreateBitmap(name, w, h, 0);
    for (int32_t i = 0; i < w * h; ++i) b->pixels[i] = color;
    core_interface.UploadBitmap(b);
    return b;
}

// The casts wrap at 256, so columns 32 apart share a red value and rows 32 apart a green one; up
// to 32x32 no two pixels are alike.
Bitmap* GradientBitmap(const char* name, int32_t w, int32_t h) {
    Bitmap* b = ::CreateBitmap(name, w, h, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b->pixels[y * w + x] = PackColor(static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 8), 128, 255);
    core_interface.UploadBitmap(b);
    return b;
}

}  // namespace gltest

namespace gltest {

std::vector<FedVertex> CaptureVertices(int32_t screen_height, void (*draw)(void*), void* context) {
    // Room for 117 separate triangles of 2 + 3 * 11 = 35 values. If more arrives, the final
    // RenderMode returns a negative count, the loop never runs and the result is empty.
    std::vector<GLfloat> buffer(4096);
    gl::FeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    gl::RenderMode(GL_FEEDBACK);
    draw(context);
    const GLint n = gl::RenderMode(GL_RENDER);
    std::vector<FedVertex> out;
    constexpr int kVertexFloats = 3 + 4 + 4;
    for (GLint i = 0; i < n;) {
        const auto token = static_cast<GLint>(buffer[static_cast<size_t>(i++)]);
        if (token != GL_POLYGON_TOKEN) break;
        const auto count = static_cast<GLint>(buffer[static_cast<size_t>(i++)]);
        for (GLint k = 0; k < count; ++k, i += kVertexFloats) {
            const GLfloat* v = &buffer[static_cast<size_t>(i)];
            FedVertex fv{v[0], static_cast<float>(screen_height) - v[1], v[3], v[4], v[5], v[6], v[7], v[8]};
            bool seen = false;
            // A corner shared by two triangles is kept once, so a rectangle drawn as two gives 4
            // vertices, not 6. The first colour and texture coordinates seen at a position win.
            for (const FedVertex& o : out) seen = seen || (o.x == fv.x && o.y == fv.y);
            if (!seen) out.push_back(fv);
        }
    }
    return out;
}

}  // namespace gltest

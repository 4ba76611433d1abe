// One frame: the module's Frame, the console and the frame rate, then presentation:
// the frame buffer converted and scaled in one pass into the window's pixels (an
// unchanged frame is shown again without converting it), or, where the device offers
// no window pixels, converted row by row into the locked back surface (32, 24 or 16
// bits, frame_convert.cpp) and copied to the window, with the lost-surface paths.
// Also the screenshot, and the marks of the frame-time graph.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/cache_area.h"
#include "base/host.h"
#include "base/log.h"
#include "gfx/frame_changes.h"
#include "gfx/gfx_state.h"
#include "gl/gl_backend.h"
#include "input/window_proc.h"
#include "sys/window.h"
#include "video/frame_graph.h"
#include "video/frame_scale.h"
#include "video/screenshot.h"
#include "video/software_services.h"
#include "video/video_services.h"
#include "video/video_state.h"

namespace {

// The frame-rate box in the top-left corner, through the table's drawing entries.
void DrawFrameRate() {
    const CoreInterface& t = core_interface;
    if (!t.SetColor || !t.SetAlpha || !t.SetTextLayout || !t.SetBlendMode || !t.FillRect || !t.MeasureText || !t.DrawText)
        return;
    Font* font = &cache_area.fonts[0];
    char text[32];
    t.SetColor(0.0f, 0.0f, 0.0f);
    t.SetAlpha(1.0f);
    t.SetTextLayout(0, 0);
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(video.frames_per_second));
    t.SetBlendMode(1, 0);
    t.FillRect(0, 0, t.MeasureText(font, "%s", text), font->height);
    t.SetBlendMode(2, 4);
    t.DrawText(font, 0, 0, "%s", text);
}

// What the last conversion into the window's pixels took and where it wrote.
struct ConvertedFrame {
    const uint32_t* frame = nullptr;
    int32_t frame_w = 0, frame_h = 0;
    const uint8_t* window = nullptr;
    int32_t pitch = 0, window_w = 0, window_h = 0, bits = 0;
    ScaleMode mode = ScaleMode::kInteger;
    FramePlace place;

    bool operator==(const ConvertedFrame&) const = default;
};

// The one pass: the frame converted and scaled straight into the window's pixels, bars
// around it by the scale mode. False when the device offers no window pixels.
bool PresentIntoWindow(DisplayDevice& device, const Bitmap& fb) {
    WindowPixels window;
    if (!device.LockWindowPixels(window)) return false;
    static std::vector<uint32_t> scratch;
    static ConvertedFrame last;
    const ScaleMode mode = SysFrameScaleMode();
    const FramePlace place = PlaceFrame(mode, fb.width, fb.height, window.width, window.height);
    const ConvertedFrame now{fb.pixels, fb.width, fb.height, window.pixels, window.pitch,
                             window.width, window.height, window.bits, mode, place};
    // An unchanged frame whose pixels the window still holds is shown again as it is.
    const bool changed = TakeFrameBufferChanged();
    if (changed || !window.hold_last_shown || now != last) {
        ScaleFrameInto(fb.pixels, fb.width, fb.height, place,
                       ScaleTarget{window.pixels, window.pitch, window.width, window.height, window.bits}, scratch);
        last = now;
    }
    const uint32_t rc = device.ShowWindowPixels();
    if (rc != kDisplayOk) Log("Blit failed: 0x%x\n", rc);
    return true;
}

DisplayRect ClientDisplayRect() {
    const ClientRect& r = main_window.client_rect;
    return DisplayRect{r.left, r.top, r.right, r.bottom};
}

}  // namespace

void PresentSoftwareFrame() {
    DisplayDevice* device = video.ddraw;
    Bitmap* fb = gfx.frame_buffer;
    if (!device || !video.back_surface || !video.front_surface || !fb || !fb->pixels) return;
    if (PresentIntoWindow(*device, *fb)) return;
    uint8_t* bytes = nullptr;
    int32_t pitch = 0;
    if (device->Lock(video.back_surface, &bytes, &pitch) != kDisplayOk) {
        Log("Lock Failed, restoring surface..\n");
        device->Restore(video.back_surface);
        if (device->Lock(video.back_surface, &bytes, &pitch) != kDisplayOk) return;  // the frame is dropped
        Log("Restore & Lock ok.\n");
    }
    // Both are the video size; the smaller extent guards a record resized by the module.
    const int32_t w = fb->width < video.back_surface->width ? fb->width : video.back_surface->width;
    const int32_t h = fb->height < video.back_surface->height ? fb->height : video.back_surface->height;
    if (w == fb->width) {
        ConvertFrame(fb->pixels, w, h, bytes, pitch, host.params.bpp);
    } else {
        for (int32_t y = 0; y < h; ++y)
            ConvertFrame(fb->pixels + static_cast<size_t>(y) * static_cast<size_t>(fb->width), w, 1,
                         bytes + static_cast<ptrdiff_t>(y) * pitch, pitch, host.params.bpp);
    }
    device->Unlock(video.back_surface);
    const uint32_t rc = host.params.windowed ? device->Blt(video.front_surface, ClientDisplayRect(), video.back_surface)
                                             : device->BltFast(video.front_surface, video.back_surface);
    if (rc == kDisplayOk) return;
    Log("Blit failed: 0x%x\n", rc);
    if (rc == kDisplayErrSurfaceLost) {
        Log("bb -> fb blit: 0x%x\n", rc);
        device->Restore(video.front_surface);
        // The retry copies the whole back surface (an offset source would read past it).
        device->BltFast(video.front_surface, video.back_surface);
    }
}

void RunFrame(int32_t elapsed_ms) {
    // A stall counts as a tenth of a second; so does a difference too large for the type.
    // Deliberate: docs/deliberate-behaviours.md#long-stall
    if (elapsed_ms > 1000 || elapsed_ms < 0) elapsed_ms = 100;
    const float dt = static_cast<float>(elapsed_ms) * 0.001f;
    FrameGraphFrameStart();
    if (host.prog && host.prog->Frame) {
        BeginFrameNumber();
        RunningCallback running("Frame");
        host.prog->Frame(dt);
    }
    FrameGraphModuleDone();
    if (host.video_reinitialised) return;  // the window and back-end are new: nothing to show yet
    if (console.show_frame_graph) DrawFrameGraph();
    if (console.console_visible) DrawConsole();
    video.frame_time += dt;
    video.frame_count += 1;
    if (video.frame_time >= 1.0f) {
        video.frames_per_second = static_cast<float>(video.frame_count) / video.frame_time;
        video.frame_count = 0;
        video.frame_time = 0.0f;
    }
    if (console.show_frame_rate) DrawFrameRate();
    const DrawingBackend& shown = host.params.gl_active ? opengl_backend : software_backend;
    if (shown.present) shown.present();
    FrameGraphPresented();
    TakeRequestedScreenshot();
}

extern "C" float GetFps(void) { return video.frames_per_second; }

bool SaveScreenshotBMP(const char* path) {
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    if (!path || !video.ddraw || !video.ddraw->ReadPresented(pixels, w, h) || !SysSaveBMP(path, pixels, w, h)) {
        Log("ERROR: no screenshot written to '%s'\n", path ? path : "");
        return false;
    }
    Log("> screenshot '%s' (%dx%d)\n", path, w, h);
    return true;
}

// Video start-up and back-end selection: StartVideo, the restart of the running
// back-end with the rebuild of every texture after a switch to OpenGL, the software
// ReInitVideo with its events, and shutdown. Each back-end takes part through its record
// (software_backend, opengl_backend; base/drawing_backend.h).
#include <cstdint>

#include "base/cache_area.h"
#include "base/host.h"
#include "base/log.h"
#include "base/module_params.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "gl/gl_backend.h"
#include "input/input.h"
#include "input/window_proc.h"
#include "sys/messages.h"
#include "sys/window.h"
#include "video/software_services.h"
#include "video/video_services.h"
#include "video/video_state.h"

namespace {

bool OpenGLDetected() { return opengl_backend.detect && opengl_backend.detect(); }
bool StartOpenGL() { return opengl_backend.start && opengl_backend.start(); }

void SendVideoEvent(int32_t after) {
    if (!HasEventCallback()) return;
    ProgEvent e{};
    e.type = QUO_EV_VIDEO_REINIT;
    e.param = after;
    SendProgEvent(e);
}

// After a switch to OpenGL: every bitmap and font gets its textures again. The old
// texture names belonged to a context that is gone, so they are dropped, not deleted.
// Render targets get a new framebuffer and texture of their size instead of an upload
// of their never-drawn pixels, so they stay render targets across the restart.
void RebuildHardwareData() {
    for (int32_t i = 0; i < cache_area.bitmap_count && i < kBitmapTableSize; ++i) {
        Bitmap& b = cache_area.bitmaps[i];
        if (!b.name) continue;
        if (b.render_target && opengl_backend.rebuild_render_target && opengl_backend.rebuild_render_target(&b))
            continue;
        if (b.frames && b.num_frames != 0) {
            for (int32_t f = 0; f < b.num_frames; ++f) b.frames[f].hw_data.texture = 0;
            for (int32_t f = 0; f < b.num_frames; ++f)
                if (b.frames[f].pixels && opengl_backend.upload_bitmap) opengl_backend.upload_bitmap(&b.frames[f]);
            SelectFrame(&b, 0);
        } else {
            b.hw_data.texture = 0;
            if (b.pixels && opengl_backend.upload_bitmap) opengl_backend.upload_bitmap(&b);
        }
    }
    for (int32_t i = 0; i < cache_area.font_count && i < kFontTableSize; ++i) {
        Font& font = cache_area.fonts[i];
        for (auto& glyph : font.glyphs) glyph.bitmap.hw_data.texture = 0;
        font.atlas.hw_data.texture = 0;
        if (core_interface.UploadFont) core_interface.UploadFont(&font);
    }
}

}  // namespace

bool StartVideo() {
    InitSpanTable();
    gfx.blend_mode = 1;
    gfx.blend_sub = 0;
    gfx.span_routine = gfx.span_table[1][0];
    SetGlActive(0);
    if (host.params.use_3d) {
        if (!OpenGLDetected()) {
            Log("<= OpenGL implementation not detected\n");
            ClearUse3d();
        } else {
            Log("> [OK] OpenGL implementation detected\n");
            if (StartOpenGL()) return true;
            Log("<= Unable to init OpenGL imp\n");
            ClearUse3d();
            SetGlActive(0);
            InstallDrawingBackend(software_backend);
        }
    }
    if (!software_backend.detect()) {
        LogFatal("<= [FATAL] DirectX5+ not detected\n", SysVideoError());
        return false;
    }
    Log("> [OK] DirectX5+ is installed.\n");
    return software_backend.start();
}

bool RestartVideoBackend() {
    SetGlActive(0);
    bool ok = false;
    if (host.params.use_3d) {
        // The services first, as the start writes them again with the record.
        if (opengl_backend.write_services) opengl_backend.write_services();
        if (!StartOpenGL()) {
            ClearHostUse3d();
            return RestartVideoBackend();
        }
        RebuildHardwareData();
        if (opengl_backend.rebuild_3d_textures) opengl_backend.rebuild_3d_textures();
        ok = true;
    } else {
        InstallDrawingBackend(software_backend);
        ok = software_backend.start();
    }
    SetGlActive(host.params.gl_active);  // the record learns the outcome
    return ok;
}

namespace {

// The frame loop swallows one quit message while video_reinitialised is set and clears
// the flag then. So a re-initialisation posts exactly one such quit itself, and only
// while the loop runs and none is pending already; the windows it destroys on the way
// (the old one, and one of a failed OpenGL start) post none. Before the loop (a mode set
// in Init) there is nothing to swallow and no frame to skip: the flag stays clear.
void MarkReinitialised() {
    if (!host.running || host.video_reinitialised) return;
    host.video_reinitialised = 1;
    SysPostQuitMessage(0);
}

}  // namespace

uint8_t ReInitVideoAfter(const char* backend_tag, void (*teardown)()) {
    SendVideoEvent(0);
    main_window_life.replacing = true;
    teardown();
    RetakeModuleParams();
    Log("=> %s ReInitVideo %dx%dx%d win:%d gl:%d\n", backend_tag, host.params.width, host.params.height,
        host.params.bpp, host.params.windowed ? 1 : 0, host.params.use_3d ? 1 : 0);
    MarkReinitialised();
    bool ok = RestartVideoBackend();
    if (!ok) {
        Log("[ERROR] failed to reinit!\n");
        ClearHostUse3d();
        ok = RestartVideoBackend();
    }
    main_window_life.replacing = false;
    if (!ok) return 0;
    input_state[QUO_IN_LBUTTON] = input_state[QUO_IN_RBUTTON] = input_state[QUO_IN_MBUTTON] = 0;
    SendVideoEvent(1);
    return 1;
}

extern "C" uint8_t ReInitVideo(void) { return ReInitVideoAfter("DX5", TeardownDirectDraw); }

void ShutdownVideo() {
    const DrawingBackend& running = host.params.gl_active && opengl_backend.shutdown ? opengl_backend : software_backend;
    running.shutdown();
    SysVideoQuit();
}

void ResetVideoState() {
    if (video.ddraw) ReleaseDirectDraw();
    video = VideoState{};
}

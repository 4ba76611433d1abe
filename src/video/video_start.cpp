// Video start-up and back-end selection: StartVideo, the restart of the running
// back-end with the rebuild of every texture after a switch to OpenGL, the software
// ReInitVideo with its events, and shutdown. OpenGL takes part through opengl_hooks.
#include <cstdint>

#include "base/cache_area.h"
#include "base/host.h"
#include "base/log.h"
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

// The OpenGL back-end. Tests may empty these entries: OpenGL then counts as absent.
OpenGLHooks opengl_hooks{DetectOpenGL,  InitOpenGL,          InstallGLServices, ShutdownOpenGL, SwapGlBuffers,
                         UploadBitmap,  RebuildRenderTarget, nullptr,           ReadGlWindow};

namespace {

void SetGlActive(uint8_t on) {
    host.params.gl_active = on;
    if (host.prog) host.prog->params.gl_active = on;
}

void ClearUse3d() {
    host.params.use_3d = 0;
    if (host.prog) host.prog->params.use_3d = 0;
}

bool OpenGLDetected() { return opengl_hooks.detect && opengl_hooks.detect(); }
bool StartOpenGL() { return opengl_hooks.init && opengl_hooks.init(); }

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
        if (b.render_target && opengl_hooks.rebuild_render_target && opengl_hooks.rebuild_render_target(&b)) continue;
        if (b.frames && b.num_frames != 0) {
            for (int32_t f = 0; f < b.num_frames; ++f) b.frames[f].hw_data.texture = 0;
            for (int32_t f = 0; f < b.num_frames; ++f)
                if (b.frames[f].pixels && opengl_hooks.upload_bitmap) opengl_hooks.upload_bitmap(&b.frames[f]);
            SelectFrame(&b, 0);
        } else {
            b.hw_data.texture = 0;
            if (b.pixels && opengl_hooks.upload_bitmap) opengl_hooks.upload_bitmap(&b);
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
            InstallSoftwareServices();
        }
    }
    if (!DetectDirectDraw()) {
        LogFatal("<= [FATAL] DirectX5+ not detected\n", SysVideoError());
        return false;
    }
    Log("> [OK] DirectX5+ is installed.\n");
    if (!LoadDirectDraw()) return false;
    return InitDevice();
}

bool RestartVideoBackend() {
    SetGlActive(0);
    bool ok = false;
    if (host.params.use_3d) {
        if (opengl_hooks.install_services) opengl_hooks.install_services();
        if (!StartOpenGL()) {
            host.params.use_3d = 0;
            return RestartVideoBackend();
        }
        RebuildHardwareData();
        if (opengl_hooks.rebuild_3d_textures) opengl_hooks.rebuild_3d_textures();
        ok = true;
    } else {
        InstallSoftwareServices();
        if (!LoadDirectDraw()) return false;
        ok = InitDevice();
    }
    if (host.prog) host.prog->params.gl_active = host.params.gl_active;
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
    if (host.prog) host.params = host.prog->params;
    Log("=> %s ReInitVideo %dx%dx%d win:%d gl:%d\n", backend_tag, host.params.width, host.params.height,
        host.params.bpp, host.params.windowed ? 1 : 0, host.params.use_3d ? 1 : 0);
    MarkReinitialised();
    bool ok = RestartVideoBackend();
    if (!ok) {
        Log("[ERROR] failed to reinit!\n");
        host.params.use_3d = 0;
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
    if (host.params.gl_active && opengl_hooks.shutdown) opengl_hooks.shutdown();
    else TeardownDirectDraw();
    SysVideoQuit();
}

void ResetVideoState() {
    if (video.ddraw) ReleaseDirectDraw();
    video = VideoState{};
}

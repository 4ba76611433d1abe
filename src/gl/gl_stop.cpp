// Taking OpenGL down: texture release with the memory total, ShutdownOpenGL back to
// the state before OpenGL started, and the OpenGL version of ReInitVideo.
#include <algorithm>
#include <cstdint>

#include "base/cache_area.h"
#include "base/host.h"
#include "base/log.h"
#include "gl/gl_backend.h"
#include "gl/gl_internal.h"
#include "input/input.h"
#include "input/window_proc.h"
#include "video/software_services.h"
#include "video/video_state.h"

namespace {

void DeleteTextureName(GLuint texture) {
    if (texture != 0) gl::DeleteTextures(1, &texture);
}

// The bytes a counted texture stands for; render targets' textures are never counted.
int64_t CountedBytes(const Bitmap& b) {
    if (b.render_target) return 0;
    return static_cast<int64_t>(b.hw_data.tex_width) * b.hw_data.tex_height * 4;
}

}  // namespace

void DeleteBitmapTexture(Bitmap* bitmap) {
    if (!bitmap || bitmap->hw_data.texture == 0) return;
    DeleteTextureName(bitmap->hw_data.texture);
    bitmap->hw_data.texture = 0;
    AddTextureMemory(-CountedBytes(*bitmap));
}

void AddTextureMemory(int64_t bytes) {
    const int64_t total = int64_t{gl_state.gl_texture_memory} + bytes;
    gl_state.gl_texture_memory = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

void ReleaseAllTextures() {
    for (int32_t i = 0; i < cache_area.bitmap_count && i < kBitmapTableSize; ++i) {
        Bitmap& b = cache_area.bitmaps[i];
        if (b.frames && b.num_frames != 0) {
            // The sequence record's own texture is a copy of a frame's and stays as it is.
            for (int32_t f = 0; f < b.num_frames; ++f) {
                Bitmap& frame = b.frames[f];
                if (frame.hw_data.texture != 0 && !frame.borrowed) DeleteBitmapTexture(&frame);
                frame.hw_data.texture = 0;
            }
        } else {
            DeleteBitmapTexture(&b);
            b.hw_data.texture = 0;
        }
    }
    for (int32_t i = 0; i < cache_area.font_count && i < kFontTableSize; ++i) {
        Font& font = cache_area.fonts[i];
        for (FontGlyph& g : font.glyphs) g.bitmap.hw_data.texture = 0;  // they share the atlas
        DeleteBitmapTexture(&font.atlas);
        font.atlas.hw_data.texture = 0;
    }
}

void ShutdownOpenGL() {
    ReleaseAllTextures();
    ForgetRenderTargetBuffers();
    DestroyScreenStage();
    gl_state.fullscreen_scaled = false;
    SysGlMakeCurrent(nullptr);
    SysGlDeleteContext(gl_state.gl_hrc);
    gl_state.gl_hrc = nullptr;
    gl_state.gl_hdc = nullptr;
    gl_state.current_gl_target = nullptr;
    gl_state.active = nullptr;
    if (!host.params.windowed) SysGlRestoreDisplayMode();
    // The software record and its services take over before the window goes.
    InstallDrawingBackend(software_backend);
    DestroyMainWindow();
    SysGlUnbind();
    gl_state.multitexture = false;
}

namespace opengl {

uint8_t ReInitVideo() { return ReInitVideoAfter("GL", ShutdownOpenGL); }

}  // namespace opengl

// The scaled full screen of OpenGL: where the display lists no mode of the video size,
// the game draws into a framebuffer of that size (the stage) and each presentation
// scales it into the desktop-sized window, letterboxed, as the software back-end does.
#include "base/host.h"
#include "gl/gl_internal.h"
#include "sys/window.h"

namespace {

void DeleteStageObjects() {
    if (gl_state.stage_framebuffer) gl::DeleteFramebuffers(1, &gl_state.stage_framebuffer);
    if (gl_state.stage_texture) gl::DeleteTextures(1, &gl_state.stage_texture);
    if (gl_state.stage_depth) gl::DeleteTextures(1, &gl_state.stage_depth);
    gl_state.stage_framebuffer = gl_state.stage_texture = gl_state.stage_depth = 0;
}

GLuint StageTexture(GLint internal_format, GLenum format, GLenum type, int32_t width, int32_t height) {
    GLuint texture = 0;
    gl::GenTextures(1, &texture);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::TexImage2D(GL_TEXTURE_2D, 0, internal_format, width, height, 0, format, type, nullptr);
    gl::BindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

}  // namespace

bool CreateScreenStage(int32_t width, int32_t height, int32_t depth_bits) {
    if (!gl_state.render_targets_available || !gl_entry_points.glBlitFramebuffer || width <= 0 || height <= 0 ||
        width > gl_state.max_texture_size || height > gl_state.max_texture_size)
        return false;
    gl_state.stage_texture = StageTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, width, height);
    if (depth_bits > 0)
        gl_state.stage_depth = StageTexture(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, width, height);
    gl::GenFramebuffers(1, &gl_state.stage_framebuffer);
    gl::BindFramebuffer(GL_FRAMEBUFFER, gl_state.stage_framebuffer);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl_state.stage_texture, 0);
    if (gl_state.stage_depth)
        gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, gl_state.stage_depth, 0);
    if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        DeleteStageObjects();
        return false;
    }
    gl::ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl::Clear(GL_COLOR_BUFFER_BIT | (gl_state.stage_depth ? GL_DEPTH_BUFFER_BIT : 0));
    gl_state.screen.framebuffer = gl_state.stage_framebuffer;
    return true;
}

void DestroyScreenStage() {
    if (gl_state.stage_framebuffer && gl_state.active) gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    DeleteStageObjects();
    gl_state.screen.framebuffer = 0;
}

void PresentScreen() {
    if (!gl_state.stage_framebuffer) {
        SysGlSwapBuffers();
        return;
    }
    const int32_t w = host.params.width, h = host.params.height;
    int32_t x = 0, y = 0, aw = 0, ah = 0, origin_x = 0, origin_y = 0, ww = 0, wh = 0;
    SysMainWindowFrameArea(w, h, x, y, aw, ah);
    SysMainWindowFrameArea(0, 0, origin_x, origin_y, ww, wh);  // no frame shape: the whole window
    // The window's own buffers: black bars, then the stage scaled into its area (OpenGL
    // counts rows from the bottom).
    const GLboolean scissor = gl::IsEnabled(GL_SCISSOR_TEST);
    GLfloat clear[4] = {0, 0, 0, 0};
    gl::GetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    gl::Disable(GL_SCISSOR_TEST);
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl::Clear(GL_COLOR_BUFFER_BIT);
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, gl_state.stage_framebuffer);
    const int32_t bottom = wh - (y + ah);
    gl::BlitFramebuffer(0, 0, w, h, x, bottom, x + aw, bottom + ah, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SysGlSwapBuffers();
    // Back to the context in force (the stage, or the render target being drawn).
    gl::BindFramebuffer(GL_FRAMEBUFFER, gl_state.active ? gl_state.active->framebuffer : gl_state.stage_framebuffer);
    gl::ClearColor(clear[0], clear[1], clear[2], clear[3]);
    if (scissor) gl::Enable(GL_SCISSOR_TEST);
}

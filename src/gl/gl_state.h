// The OpenGL back-end's state: the screen's device and rendering context, the texture
// memory total, the current render target, the drawing colour, and the state each
// rendering context keeps (the screen's and every render target's).
#pragma once
#include <cstdint>

#include "quola/bitmap.h"
#include "sys/gl.h"

// What one rendering context would hold of its own. All render targets are framebuffer
// objects in the screen's context, so switching between them saves the state of the one
// left and restores the state of the one entered: a blend function chosen while a target
// is current stays with that target, as it would in a context of its own.
struct GlContextRecord {
    GLuint framebuffer = 0;        // 0: the window's own buffers
    bool fresh = true;             // never left yet: it holds OpenGL's initial state
    GLint blend_src = GL_ONE, blend_dst = GL_ZERO;
    GLint viewport[4] = {0, 0, 0, 0};
    GLfloat projection[16] = {};
    GLfloat modelview[16] = {};
    GLint matrix_mode = GL_MODELVIEW;
    GLfloat clear_color[4] = {0, 0, 0, 0};
    uint16_t enabled = 0;          // bits of kSavedCapabilities
};

// A render target's side of hw_data: hglrc points at one of these (non-null marks a
// target), pbuffer holds its framebuffer name and hdc the window it belongs to.
struct GlRenderTarget {
    GlContextRecord context;
    GLuint texture = 0;
    int32_t width = 0, height = 0;
};

enum class GlOrientation { kTopDown, kBottomUp };

struct GlState {
    void* gl_hdc = nullptr;             // the main window while the screen context exists
    void* gl_hrc = nullptr;             // the screen's rendering context
    int32_t gl_texture_memory = 0;      // bytes of texture the back-end believes it holds
    Bitmap* current_gl_target = nullptr;  // render target whose context is current, or null
    uint8_t render_targets_available = 0;
    bool multitexture = false;          // glActiveTextureARB was found
    GLint max_texture_size = 0;         // from the adequacy test
    int32_t refresh_rate = 0;           // full screen: the rate applied (0: the display's own)
    float draw_rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // kept across restarts
    // Full screen at a size the display does not list: the screen is a framebuffer of the
    // video size (the stage) that each presentation scales into the desktop-sized window.
    bool fullscreen_scaled = false;
    GLuint stage_framebuffer = 0, stage_texture = 0, stage_depth = 0;
    GlContextRecord screen;             // the screen context's own state
    GlContextRecord* active = nullptr;  // the record of the context in force, or null
};
extern GlState gl_state;

// Back to the state before the first start (tests).
void ResetGlState();

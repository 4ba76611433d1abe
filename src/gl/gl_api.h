// What other subsystems (the 3D library) use of the OpenGL back-end: the entry-point
// table with its guarded calls (gl::Begin, gl::TexImage2D, ...), the back-end's state
// (gl_texture_memory, current_gl_target) and the 2D drawing state.
//
// Rules: call OpenGL only through gl::Name(...) (an empty entry is never called; a call
// of a missing entry does nothing and returns zero), only on the main thread, and only
// while the back-end runs (GlBackendActive() of gfx/gfx_state.h, or gl_state.gl_hrc set).
#pragma once
#include <cstdint>

#include "gl/gl_state.h"
#include "sys/gl.h"

// The fixed 2D projection: viewport (0, 0, width, height), units of pixels, origin at the
// top-left (kTopDown, the screen) or the bottom-left (kBottomUp, render targets, so that
// their textures come out upright); depth, stencil, culling, lighting and fog off; alpha
// test, blending and 2D texturing on; texture environment modulate. The blend function
// is left as it is. The screen's call is Setup2DState(host.params.width,
// host.params.height, GlOrientation::kTopDown).
void Setup2DState(int32_t width, int32_t height, GlOrientation orientation);

// The 3D library's drawing: 3D and 2D state, viewport with the perspective projection,
// clearing, the look-at camera, texture choice and meshes drawn from client arrays.
#include <cstring>

#include "base/host.h"
#include "model3d/solvane_draw.h"
#include "model3d/solvane_math.h"
#include "model3d/solvane_ops.h"
#include "model3d/solvane_state.h"

namespace {

void LoadRowMajor(GLenum mode, const float m[16]) {
    float column_major[16];
    Mat4Transpose(m, column_major);
    gl::MatrixMode(mode);
    gl::LoadMatrixf(column_major);
}

// The stored viewport, projection and camera, put back in force.
void ApplyView() {
    gl::Viewport(solvane.viewport[0], solvane.viewport[1], solvane.viewport[2], solvane.viewport[3]);
    LoadRowMajor(GL_PROJECTION, solvane.projection);
    LoadRowMajor(GL_MODELVIEW, solvane.modelview);
}

}  // namespace

bool SolvaneGlReady() { return gl_state.gl_hrc != nullptr; }

namespace solvane_ops {

void Begin3D(uint8_t on) {
    if (!SolvaneGlReady()) return;
    if (!on) {
        // Back to 2D drawing: the screen's state, or the current render target's.
        const Bitmap* target = gl_state.current_gl_target;
        if (target)
            Setup2DState(target->width, target->height, GlOrientation::kBottomUp);
        else
            Setup2DState(host.params.width, host.params.height, GlOrientation::kTopDown);
        return;
    }
    gl::Enable(GL_TEXTURE_2D);
    gl::Disable(GL_LIGHTING);
    gl::Disable(GL_BLEND);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LESS);
    gl::Disable(GL_STENCIL_TEST);
    gl::Disable(GL_CULL_FACE);
    // The 2D state replaced the matrices and the viewport: the view persists across
    // frames, so it is put back.
    ApplyView();
}

void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float fov, float near_z, float far_z) {
    solvane.viewport[0] = x;
    solvane.viewport[1] = y;
    solvane.viewport[2] = width;
    solvane.viewport[3] = height;
    solvane.fov = fov;
    solvane.near_z = near_z;
    solvane.far_z = far_z;
    BuildProjection(solvane.projection, width, height, fov, near_z, far_z);
    if (!SolvaneGlReady()) return;
    gl::Viewport(x, y, width, height);
    LoadRowMajor(GL_PROJECTION, solvane.projection);
}

void ClearColor(float r, float g, float b, float a) {
    if (!SolvaneGlReady()) return;
    gl::ClearColor(r, g, b, a);
    gl::Clear(GL_COLOR_BUFFER_BIT);
}

void ClearDepth(float depth) {
    if (!SolvaneGlReady()) return;
    gl::ClearDepth(depth);
    gl::Clear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void SetCamera(const float* eye, const float* target, const void* unused) {
    if (!eye || !target) return;
    std::memcpy(solvane.eye, eye, sizeof solvane.eye);
    std::memcpy(solvane.target, target, sizeof solvane.target);
    BuildLookAt(solvane.modelview, solvane.eye, solvane.target);
    if (!SolvaneGlReady()) return;
    LoadRowMajor(GL_MODELVIEW, solvane.modelview);
}

void SetTexture(const void* ignored, SolvaneTexture* texture) {
    if (!SolvaneGlReady()) return;
    if (!texture) {
        gl::Disable(GL_TEXTURE_2D);
        return;
    }
    // A texture that could not be loaded binds 0: untextured drawing.
    gl::Enable(GL_TEXTURE_2D);
    gl::BindTexture(GL_TEXTURE_2D, texture->texture);
    if (texture->texture == 0) return;  // no parameters without a texture (WebGL refuses them)
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void DrawModel(SolvaneModel* model, const float* position) {
    if (!SolvaneGlReady() || !model) return;
    // A model without vertices or triangles draws nothing.
    if (!model->positions || !model->indices || model->index_count <= 0) return;
    // Deliberate: docs/deliberate-behaviours.md#meshes-current-colour
    // The current OpenGL colour applies as it stands (whatever the last 2D draw left),
    // not the game's draw colour: meshes are not tinted by a colour set for text.
    gl::MatrixMode(GL_MODELVIEW);
    gl::PushMatrix();
    if (position) gl::Translatef(position[0], position[1], position[2]);
    gl::EnableClientState(GL_VERTEX_ARRAY);
    gl::VertexPointer(3, GL_FLOAT, 0, model->positions);
    // Arrays the file did not provide stay disabled rather than point at nothing.
    if (model->texcoords) {
        gl::EnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl::TexCoordPointer(2, GL_FLOAT, 0, model->texcoords);
    }
    if (model->normals) {
        gl::EnableClientState(GL_NORMAL_ARRAY);
        gl::NormalPointer(GL_FLOAT, 0, model->normals);
    }
    gl::DrawElements(GL_TRIANGLES, model->index_count, GL_UNSIGNED_SHORT, model->indices);
    gl::DisableClientState(GL_NORMAL_ARRAY);
    gl::DisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl::DisableClientState(GL_COLOR_ARRAY);
    gl::DisableClientState(GL_VERTEX_ARRAY);
    gl::PopMatrix();
}

}  // namespace solvane_ops

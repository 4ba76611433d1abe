// The OpenGL drawing back-end's record: everything it provides to the portable code.
#include "gl/gl_backend.h"

#include "gfx/gfx_services.h"
#include "gl/gl_internal.h"

namespace {

void NoStepAfterSequence() {}

}  // namespace

DrawingBackend opengl_backend{
    .write_services = InstallGLServices,
    .detect = DetectOpenGL,
    .start = InitOpenGL,
    .shutdown = ShutdownOpenGL,
    .present = SwapGlBuffers,
    // Pixels are prepared as in software; the texture is built from them afterwards.
    .prepare_pixels = SoftwareCreateHwSurface,
    .after_sequence = NoStepAfterSequence,
    .upload_bitmap = UploadBitmap,
    .rebuild_render_target = RebuildRenderTarget,
    .rebuild_3d_textures = nullptr,  // the 3D library fills it once it is set up
    .delete_texture = DeleteBitmapTexture,
    .destroy_render_target = DestroyRenderTarget,
    .query_geometry = GlQueryGeometry,
    .display_mode = GlSwitchDisplayMode,
    .texture_memory = GlTextureMemory,
    .read_frame = GlReadFrameForDriver,
    .read_window = ReadGlWindow,
};

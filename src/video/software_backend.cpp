// The software drawing back-end's record: everything it provides to the portable code,
// on the display device (ddraw_backend.cpp) with the drawing of src/gfx.
#include "base/drawing_backend.h"
#include "gfx/gfx_services.h"
#include "gl/gl_backend.h"
#include "video/software_services.h"
#include "video/video_state.h"

namespace {

bool StartSoftwareDevice() { return LoadDirectDraw() && InitDevice(); }

void NoStepAfterSequence() {}

// The window surface as the display device shows it.
bool ReadSoftwareWindow(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
    return video.ddraw && video.ddraw->ReadPresented(pixels, width, height);
}

}  // namespace

DrawingBackend software_backend{
    .write_services = InstallSoftwareServices,
    .detect = DetectDirectDraw,
    .start = StartSoftwareDevice,
    .shutdown = TeardownDirectDraw,
    .present = PresentSoftwareFrame,
    .prepare_pixels = SoftwareCreateHwSurface,
    .after_sequence = NoStepAfterSequence,
    .upload_bitmap = nullptr,  // no textures
    .rebuild_render_target = nullptr,
    .rebuild_3d_textures = nullptr,
    .delete_texture = nullptr,
    // A render target outlives the OpenGL back-end that made it: its record is still
    // freed through OpenGL's function (only OpenGL makes bitmaps with hw_data.hglrc).
    .destroy_render_target = DestroyRenderTarget,
    .query_geometry = SoftwareQueryGeometry,
    .display_mode = nullptr,  // the display device sets the mode itself
    // Deliberate: docs/deliberate-behaviours.md#quola-info-gl-count
    .texture_memory = GlTextureMemory,
    .read_frame = nullptr,  // frame capture reads gfx.frame_buffer
    .read_window = ReadSoftwareWindow,
};

// Reads the frame just drawn: the software back-end's frame buffer holds it as drawn
// (presentation only converts a copy); an OpenGL back-end reads its own.
#include "runner/frame_source.h"

#include "core/host.h"
#include "gfx/gfx_state.h"

bool ReadPresentedFrame(Image& out, std::string& error) {
    if (host.params.gl_active) {
        if (!host_hooks.read_frame) {
            error = "the OpenGL back-end offers no frame reader";
            return false;
        }
        out.width = host.params.width;
        out.height = host.params.height;
        if (out.width <= 0 || out.height <= 0) {
            error = "no video size";
            return false;
        }
        out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
        if (!host_hooks.read_frame(out.pixels.data(), out.width, out.height)) {
            error = "the OpenGL back-end could not read the frame";
            return false;
        }
        return true;
    }
    const Bitmap* fb = gfx.frame_buffer;
    if (!fb || !fb->pixels || fb->width <= 0 || fb->height <= 0) {
        error = "there is no frame buffer";
        return false;
    }
    out.width = fb->width;
    out.height = fb->height;
    out.pixels.assign(fb->pixels, fb->pixels + static_cast<size_t>(fb->width) * static_cast<size_t>(fb->height));
    return true;
}

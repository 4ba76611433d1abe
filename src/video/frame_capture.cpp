// Reads the frame just drawn: the software back-end's frame buffer holds it as drawn
// (presentation only converts a copy); an OpenGL back-end reads its own.
#include "base/drawing_backend.h"
#include "video/frame_capture.h"

#include "base/host.h"
#include "gfx/gfx_state.h"
#include "video/video_state.h"

// Both readers fill the caller's vector and size and return true, or set error and return false;
// the first picks its source by gl_active, the second asks the back-end's read_window in either
// mode. A failure can leave the outputs already changed, so use them only after true.
bool ReadPresentedFrame(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height, std::string& error) {
    if (host.params.gl_active) {
        if (!drawing_backend->read_frame) {
            error = "the OpenGL back-end offers no frame reader";
            return false;
        }
        width = host.params.width;
        height = host.params.height;
        if (width <= 0 || height <= 0) {
            error = "no video size";
            return false;
        }
        // Sized before the call because read_frame gets only a bare pointer: 640x480 needs 307200
        // words.
        pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        if (!drawing_backend->read_frame(pixels.data(), width, height)) {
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
    width = fb->width;
    height = fb->height;
    // A copy, so the result outlives later drawing into the frame buffer or its release.
    pixels.assign(fb->pixels, fb->pixels + static_cast<size_t>(fb->width) * static_cast<size_t>(fb->height));
    return true;
}

bool ReadShownWindow(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height, std::string& error) {
    // The null test comes first, so a missing entry is never called.
    if (!drawing_backend->read_window || !drawing_backend->read_window(pixels, width, height)) {
        error = "the window's pixels cannot be read";
        return false;
    }
    return true;
}

// The driver table of a drawing back-end: everything a back-end (software or OpenGL)
// provides to the portable code, one record per back-end. The records are defined beside
// their back-ends (software_backend in src/video/software_backend.cpp, opengl_backend in
// src/gl/gl_backend.cpp); the running one is drawing_backend, and InstallDrawingBackend is
// the one place that changes it, together with the services swap. An entry a back-end
// does not provide is null, and every caller then does without it.
#pragma once
#include <cstdint>
#include <vector>

#include "quola/bitmap.h"

struct MainWindowGeometry;  // src/input/window_proc.h

struct DrawingBackend {
    // The services swap: writes the back-end's drawing entries into the services table
    // (the 27 that switching back-ends changes; the software set also FindBitmap).
    void (*write_services)() = nullptr;

    // Start and stop, driven by video start-up (src/video/video_start.cpp).
    // The back-end can start on this machine.
    bool (*detect)() = nullptr;
    // Starts on a new main window with the host's video parameters and installs this
    // record; false when it does not run.
    bool (*start)() = nullptr;
    // Releases the device or context, the display mode and the window.
    void (*shutdown)() = nullptr;
    // Shows the frame just drawn.
    void (*present)() = nullptr;

    // Bitmaps (src/gfx and the rebuild after a restart).
    // Prepares a loaded bitmap's pixels (packing, alpha classification); true on success.
    uint8_t (*prepare_pixels)(Bitmap* bitmap) = nullptr;
    // The step after a sequence is loaded.
    void (*after_sequence)() = nullptr;
    // Builds (or rebuilds) the bitmap's texture from its pixels, also for a freshly loaded
    // sequence frame.
    void (*upload_bitmap)(Bitmap* bitmap) = nullptr;
    // After a restart: a render target's new framebuffer and texture; false: not a target.
    bool (*rebuild_render_target)(Bitmap* bitmap) = nullptr;
    // After a restart: the 3D library's textures (filled by the 3D library once it is set up).
    void (*rebuild_3d_textures)() = nullptr;
    // Deletes the bitmap's texture, sets texture to 0 and lowers the texture-memory total.
    void (*delete_texture)(Bitmap* bitmap) = nullptr;
    // Tears down a render target's buffer and context (hw_data.hglrc set).
    void (*destroy_render_target)(Bitmap* bitmap) = nullptr;

    // The main window (src/input).
    // Fills the client rectangle and origin from the display (UpdateClientRect).
    void (*query_geometry)(MainWindowGeometry& geometry) = nullptr;
    // Full screen: switch to the video mode (active) or back to the desktop mode; false
    // when the video mode could not be set again.
    bool (*display_mode)(bool active) = nullptr;
    // The texture memory total QUOLA_INFO shows (null: 0).
    int32_t (*texture_memory)() = nullptr;

    // Frame capture (src/video/frame_capture.cpp): copies the frame last presented as
    // 0xAARRGGBB words, top row first, into width * height words; false when it cannot.
    // Null: the frame is the software frame buffer gfx.frame_buffer.
    bool (*read_frame)(uint32_t* pixels, int32_t width, int32_t height) = nullptr;
    // What the window shows (the frame scaled into it, bars included) at the window's
    // drawable size, rows top to bottom, for scaled screenshots; false when it cannot.
    bool (*read_window)(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) = nullptr;
};

// The running back-end's record; an empty record (every entry null) until the first
// install, never null.
extern const DrawingBackend* drawing_backend;

// Makes `backend` the running back-end and writes its services into the table.
void InstallDrawingBackend(const DrawingBackend& backend);
// Back to the empty record without touching the table (tests).
void ResetDrawingBackend();

// The 2D drawing state of the process: blend entry and span table, global alpha,
// draw colour, render target and frame buffer, text layout, and the hooks through
// which an OpenGL back-end takes part in bitmap release and sequence loading.
#pragma once
#include <cstdint>

#include "gfx/span.h"
#include "quola/bitmap.h"

inline constexpr int kSpanModes = 32;

// What a hardware back-end does to bitmaps; every hook may be null (software mode).
struct GfxBackendHooks {
    // Deletes the bitmap's texture, sets texture to 0 and lowers the texture-memory total.
    void (*delete_texture)(Bitmap* bitmap) = nullptr;
    // Tears down a render target's buffer and context (hw_data.hglrc set).
    void (*destroy_render_target)(Bitmap* bitmap) = nullptr;
    // Builds the texture of a freshly loaded sequence frame.
    void (*build_frame_texture)(Bitmap* frame) = nullptr;
    // Writes the back-end's drawing services into the table again (SetRenderTarget(null)).
    void (*restore_services)() = nullptr;
};

struct GfxState {
    int32_t blend_mode = 1;
    int32_t blend_sub = 0;
    SpanRoutine span_routine = SpanCopy;
    // Deliberate: docs/deliberate-behaviours.md#global-alpha-zero
    float global_alpha = 0.0f;
    uint32_t draw_color = 0;
    uint8_t color_red = 0, color_green = 0, color_blue = 0, color_alpha = 0;
    Bitmap* render_target = nullptr;   // where software drawing writes
    Bitmap* frame_buffer = nullptr;    // the bitmap the back-end presents
    SpanRoutine span_table[kSpanModes][kSpanModes] = {};
    const SpanKernels* kernels = &kScalarKernels;  // the row kernels the routines run
    int32_t text_flags = 0;
    int32_t wrap_width = 0;
    GfxBackendHooks backend;
};
extern GfxState gfx;

// Fills the span table for this processor and picks its row kernels.
void InitSpanTable();
// The same for a given feature set (kCpu* bits; 0 gives the table of a processor
// without MMX and the scalar kernels). Tests and benchmarks use it.
void InitSpanTableWithFeatures(uint32_t features);
// Back to the start-up drawing state (blend entry [1][0], alpha 0, colour 0, no target).
void ResetGfxState();

// The pixel word of four component bytes.
inline uint32_t PackColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    return (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(red) << 16) |
           (static_cast<uint32_t>(green) << 8) | blue;
}

// True while the OpenGL back-end draws (the flag the host writes into the module's record).
bool GlBackendActive();

// The 2D drawing state of the process: blend entry and span table, global alpha,
// draw colour, render target and frame buffer, text layout.
#pragma once
#include <cstdint>

#include "gfx/span.h"
#include "quola/bitmap.h"

inline constexpr int kSpanModes = 32;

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
    bool frame_buffer_drawn = true;         // since the last present (gfx/frame_changes.h)
    bool frame_buffer_handed_out = false;   // the module has the frame buffer's record
    SpanRoutine span_table[kSpanModes][kSpanModes] = {};
    const SpanKernels* kernels = &kScalarKernels;  // the row kernels the routines run
    int32_t text_flags = 0;
    int32_t wrap_width = 0;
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

// The span routines of the table and the table itself: each routine decides once
// per call from the global alpha and the bitmap's flags which row kernel runs, then
// walks the rows of the two clipped rectangles.
#include <cstddef>

#include "base/host.h"
#include "base/log.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "sys/cpu.h"

// Holds the process's one drawing state and turns a blend entry into work on pixels. SetBlendMode
// looks up a routine in the span table and stores it in gfx; when run, most routines pick a kernel
// by global alpha and source flags and pass it to ForRows. InitSpanTable has to run before
// SetBlendMode, which refuses empty entries. The routines do no clipping of their own, so both
// rectangles must already lie inside their bitmaps.
GfxState gfx;

namespace {

// The global alpha as a byte: the low 8 bits of trunc(alpha * 255).
uint32_t AlphaByte() { return static_cast<uint32_t>(static_cast<int32_t>(gfx.global_alpha * 255.0f)) & 0xFFu; }

// Pixels a SIMD kernel loads before it stores (the widest vector).
constexpr ptrdiff_t kWidestStep = 16;

// Runs a rectangle kernel over the two clipped rectangles, with its extra arguments.
// A bitmap drawn into itself is walked pixel by pixel in row order, the source advancing
// in step: a SIMD step would read source pixels that an earlier pixel of the same step
// has to overwrite first whenever the target lies less than one step after the source.
// That case is found once per draw and takes the scalar kernels, which keep the order.
// Inlined: a glyph is a call of a few short rows, where each call level shows.
template <class Kernel, class... Extra>
[[gnu::always_inline]] inline void ForRows(const Bitmap* src, const SpanRect& s, Bitmap* dst, const SpanRect& d,
                                           Kernel SpanKernels::*kernel, Extra... extra) {
    const uint32_t* sp = src->pixels + static_cast<size_t>(s.y0) * static_cast<size_t>(src->width) + s.x0;
    uint32_t* dp = dst->pixels + static_cast<size_t>(d.y0) * static_cast<size_t>(dst->width) + d.x0;
    const SpanKernels* kernels = gfx.kernels;
    if (src->pixels == dst->pixels && dp > sp && dp - sp < kWidestStep) kernels = &kScalarKernels;
    (kernels->*kernel)(sp, src->width, dp, dst->width, d.x1 - d.x0, d.y1 - d.y0, extra...);
}

}  // namespace

void SpanCopy(const Bitmap* src, const SpanRect& s, Bitmap* dst, const SpanRect& d) {
    ForRows(src, s, dst, d, &SpanKernels::copy);
}

void SpanSkip(const Bitmap*, const SpanRect&, Bitmap*, const SpanRect&) {}

void SpanBlackBox(const Bitmap*, const SpanRect&, Bitmap*, const SpanRect& d) {
    const uint32_t color = gfx.draw_color;
    const uint8_t r = gfx.color_red, g = gfx.color_green, b = gfx.color_blue, a = gfx.color_alpha;
    SetColor(0.0f, 0.0f, 0.0f);
    FillRect(d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0);
    gfx.draw_color = color;
    gfx.color_red = r;
    gfx.color_green = g;
    gfx.color_blue = b;
    gfx.color_alpha = a;
}

void SpanAdd(const Bitmap* src, const SpanRect& s, Bitmap* dst, const SpanRect& d) {
    ForRows(src, s, dst, d, &SpanKernels::add);
}

void SpanBlend(const Bitmap* src, const SpanRect& s, Bitmap* dst, const SpanRect& d) {
    if (gfx.global_alpha <= 0.0f) return;
    if (gfx.global_alpha >= 1.0f && !src->has_alpha) return ForRows(src, s, dst, d, &SpanKernels::copy);
    if (gfx.global_alpha >= 1.0f && src->mask_alpha) return ForRows(src, s, dst, d, &SpanKernels::copy_opaque);
    // Intended: at global alpha 1 an opaque pixel weighs (255 * 255) >> 8 = 254.
    const uint32_t a = AlphaByte();
    if (!src->has_alpha)
        ForRows(src, s, dst, d, &SpanKernels::blend_const, a);
    else
        ForRows(src, s, dst, d, &SpanKernels::blend_alpha, a);
}

void SpanAddAlpha(const Bitmap* src, const SpanRect& s, Bitmap* dst, const SpanRect& d) {
    if (gfx.global_alpha <= 0.0f) return;
    if (gfx.global_alpha >= 1.0f && !src->has_alpha) return ForRows(src, s, dst, d, &SpanKernels::add);
    const uint32_t a = AlphaByte();
    if (!src->has_alpha)
        ForRows(src, s, dst, d, &SpanKernels::add_const, a);
    else
        ForRows(src, s, dst, d, &SpanKernels::add_alpha, a);
}

void SpanAlphaTest(const Bitmap* src, const SpanRect& s, Bitmap* dst, const SpanRect& d) {
    if (gfx.global_alpha <= 0.0f) return;
    if (gfx.global_alpha >= 1.0f && !src->has_alpha) return ForRows(src, s, dst, d, &SpanKernels::copy);
    ForRows(src, s, dst, d, &SpanKernels::copy_over_128);
}

void InitSpanTableWithFeatures(uint32_t features) {
    // Entries that stay null are what SetBlendMode rejects. The routine already selected is not
    // changed here; a new table takes effect with the next SetBlendMode.
    for (auto& row : gfx.span_table)
        for (auto& entry : row) entry = nullptr;
    gfx.span_table[0][0] = SpanBlackBox;
    gfx.span_table[0][1] = SpanSkip;
    gfx.span_table[1][0] = SpanCopy;
    const bool mmx = (features & kCpuMmx) != 0;
    // Without MMX the same three entries remain valid but use the alpha test, so callers can
    // select them on either kind of processor.
    gfx.span_table[1][1] = mmx ? SpanAdd : SpanAlphaTest;
    gfx.span_table[2][1] = mmx ? SpanAddAlpha : SpanAlphaTest;
    gfx.span_table[2][4] = mmx ? SpanBlend : SpanAlphaTest;
    gfx.kernels = &SelectSpanKernels(features);
}

void InitSpanTable() { InitSpanTableWithFeatures(SysCpuFeatures()); }

void ResetGfxState() {
    const SpanKernels* kernels = gfx.kernels;
    SpanRoutine table[kSpanModes][kSpanModes];
    for (int m = 0; m < kSpanModes; ++m)
        for (int s = 0; s < kSpanModes; ++s) table[m][s] = gfx.span_table[m][s];
    gfx = GfxState{};
    gfx.kernels = kernels;
    for (int m = 0; m < kSpanModes; ++m)
        for (int s = 0; s < kSpanModes; ++s) gfx.span_table[m][s] = table[m][s];
}

bool GlBackendActive() { return host.prog != nullptr && host.prog->params.gl_active != 0; }

extern "C" {

uint8_t SetBlendMode(int32_t mode, int32_t sub) {
    // The range tests come before the table access they protect. On refusal the former mode and
    // routine stay in force.
    if (mode < 0 || mode >= kSpanModes || sub < 0 || sub >= kSpanModes || !gfx.span_table[mode][sub]) {
        Log("WARN: Tried to set an invalide blend mode!\n");
        return 0;
    }
    gfx.blend_mode = mode;
    gfx.blend_sub = sub;
    gfx.span_routine = gfx.span_table[mode][sub];
    return 1;
}

// Other preset numbers leave the blend mode alone, and the answer is 1 in every case.
uint8_t SetBlendPreset(int32_t preset) {
    // Deliberate: docs/deliberate-behaviours.md#blend-preset-2
    if (preset == 0)
        SetBlendMode(2, 4);
    else if (preset == 1 || preset == 2)
        SetBlendMode(2, 1);
    return 1;
}

}  // extern "C"

// The span table's routines and the row kernels they run. A routine takes two
// already-clipped rectangles of equal size and walks their rows; the kernels do one
// row each and come in a portable scalar reference and SIMD variants (SSE2, AVX2,
// AVX-512) that give the same pixels bit for bit.
#pragma once
#include <cstdint>
#include "quola/bitmap.h"

// A rectangle of a bitmap, x1 and y1 exclusive.
struct SpanRect {
    int32_t x0, y0, x1, y1;
};

using SpanRoutine = void (*)(const Bitmap* src, const SpanRect& src_rect, Bitmap* dst, const SpanRect& dst_rect);

// A rectangle of rows pixels by n: s and d advance by their bitmaps' widths ss and
// ds after each row. f is a blend weight 0..255, a the global alpha byte 0..255. Whole
// rectangles per call keep the per-call set-up out of short rows (glyphs).
struct SpanKernels {
    const char* name;
    void (*copy)(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows);
    void (*add)(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows);  // bytes min(255, s + d)
    void (*copy_opaque)(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows);    // alpha != 0
    void (*copy_over_128)(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows);  // alpha > 128
    void (*blend_const)(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows, uint32_t f);
    void (*blend_alpha)(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows, uint32_t a);
    void (*add_const)(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows, uint32_t f);
    void (*add_alpha)(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows, uint32_t a);
    void (*fill)(uint32_t* d, int32_t ds, int32_t n, int32_t rows, uint32_t color);
    void (*fill_blend)(uint32_t* d, int32_t ds, int32_t n, int32_t rows, uint32_t color, uint32_t f);
    void (*fill_add)(uint32_t* d, int32_t ds, int32_t n, int32_t rows, uint32_t word);  // bytes saturating
};

// The kernel sets; the SIMD ones may only be used when the processor has them.
extern const SpanKernels kScalarKernels;
extern const SpanKernels kSse2Kernels;
extern const SpanKernels kAvx2Kernels;
extern const SpanKernels kAvx512Kernels;

// The best kernel set for a feature bit set (kCpu* of sys/cpu.h).
const SpanKernels& SelectSpanKernels(uint32_t features);

// The scalar rows: the reference the SIMD kernels are tested against.
void ScalarCopy(const uint32_t* s, uint32_t* d, int32_t n);
void ScalarAdd(const uint32_t* s, uint32_t* d, int32_t n);
void ScalarCopyOpaque(const uint32_t* s, uint32_t* d, int32_t n);
void ScalarCopyOver128(const uint32_t* s, uint32_t* d, int32_t n);
void ScalarBlendConst(const uint32_t* s, uint32_t* d, int32_t n, uint32_t f);
void ScalarBlendAlpha(const uint32_t* s, uint32_t* d, int32_t n, uint32_t a);
void ScalarAddConst(const uint32_t* s, uint32_t* d, int32_t n, uint32_t f);
void ScalarAddAlpha(const uint32_t* s, uint32_t* d, int32_t n, uint32_t a);
void ScalarFill(uint32_t* d, int32_t n, uint32_t color);
void ScalarFillBlend(uint32_t* d, int32_t n, uint32_t color, uint32_t f);
void ScalarFillAdd(uint32_t* d, int32_t n, uint32_t word);
// The copy of every kernel set: one memcpy per row.
void ScalarCopyRect(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows);

// The span routines of the table.
void SpanCopy(const Bitmap* src, const SpanRect& s, Bitmap* dst, const SpanRect& d);
void SpanSkip(const Bitmap* src, const SpanRect& s, Bitmap* dst, const SpanRect& d);
void SpanBlackBox(const Bitmap* src, const SpanRect& s, Bitmap* dst, const SpanRect& d);
void SpanAdd(const Bitmap* src, const SpanRect& s, Bitmap* dst, const SpanRect& d);
void SpanBlend(const Bitmap* src, const SpanRect& s, Bitmap* dst, const SpanRect& d);
void SpanAddAlpha(const Bitmap* src, const SpanRect& s, Bitmap* dst, const SpanRect& d);
void SpanAlphaTest(const Bitmap* src, const SpanRect& s, Bitmap* dst, const SpanRect& d);

// The portable scalar row kernels: the reference every SIMD kernel is tested
// against, written byte by byte exactly as the blend arithmetic is stated.
#include <cstdint>
#include <cstring>

#include "gfx/span.h"
#include "sys/cpu.h"

namespace {

// Works on 32-bit pixel words one byte at a time. Row functions apply a word operation to n
// pixels, and rectangle wrappers repeat them down the rows, stepping each pointer by its own
// bitmap's width. The wrappers fill kScalarKernels, and SelectSpanKernels hands out that table or
// a SIMD one. No state is kept between calls.
inline uint32_t Byte(uint32_t word, int shift) { return (word >> shift) & 0xFFu; }

// Two bytes add up to at most 510, so the sum cannot wrap before it is capped.
inline uint32_t SatAdd(uint32_t a, uint32_t b) {
    uint32_t sum = a + b;
    return sum > 255u ? 255u : sum;
}

// Colour bytes (s * f + d * (256 - f)) >> 8, the target's alpha kept.
inline uint32_t BlendWord(uint32_t s, uint32_t d, uint32_t f) {
    // The weights add up to 256, so a result stays within its byte and f = 0 leaves the target
    // unchanged. With s = 200, d = 100 and f = 64 this gives (12800 + 19200) >> 8 = 125.
    uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((Byte(s, shift) * f + Byte(d, shift) * (256u - f)) >> 8) & 0xFFu) << shift;
    return out;
}

// Colour bytes min(255, d + ((s * f) >> 8)), the target's alpha kept.
inline uint32_t AddWeightedWord(uint32_t s, uint32_t d, uint32_t f) {
    // The source is scaled before the capped addition: s = 200 at f = 128 adds 100, and on d = 180
    // the sum 280 becomes 255.
    uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= SatAdd(Byte(d, shift), (Byte(s, shift) * f) >> 8) << shift;
    return out;
}

// Unlike the two weighted forms, this adds the alpha byte as well.
inline uint32_t AddWord(uint32_t s, uint32_t d) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= SatAdd(Byte(s, shift), Byte(d, shift)) << shift;
    return out;
}

}  // namespace

void ScalarCopy(const uint32_t* s, uint32_t* d, int32_t n) {
    std::memcpy(d, s, static_cast<size_t>(n) * 4u);
}

void ScalarAdd(const uint32_t* s, uint32_t* d, int32_t n) {
    for (int32_t i = 0; i < n; ++i) d[i] = AddWord(s[i], d[i]);
}

// Takes the whole source word, its alpha included; pixels with alpha 0 leave the target as it was.
void ScalarCopyOpaque(const uint32_t* s, uint32_t* d, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if ((s[i] >> 24) != 0) d[i] = s[i];
}

void ScalarCopyOver128(const uint32_t* s, uint32_t* d, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if ((s[i] >> 24) > 128u) d[i] = s[i];
}

void ScalarBlendConst(const uint32_t* s, uint32_t* d, int32_t n, uint32_t f) {
    for (int32_t i = 0; i < n; ++i) d[i] = BlendWord(s[i], d[i], f);
}

void ScalarBlendAlpha(const uint32_t* s, uint32_t* d, int32_t n, uint32_t a) {
    // Deliberate: docs/deliberate-behaviours.md#opaque-pixel-254
    for (int32_t i = 0; i < n; ++i) d[i] = BlendWord(s[i], d[i], ((s[i] >> 24) * a) >> 8);
}

void ScalarAddConst(const uint32_t* s, uint32_t* d, int32_t n, uint32_t f) {
    for (int32_t i = 0; i < n; ++i) d[i] = AddWeightedWord(s[i], d[i], f);
}

void ScalarAddAlpha(const uint32_t* s, uint32_t* d, int32_t n, uint32_t a) {
    for (int32_t i = 0; i < n; ++i) d[i] = AddWeightedWord(s[i], d[i], ((s[i] >> 24) * a) >> 8);
}

void ScalarFill(uint32_t* d, int32_t n, uint32_t color) {
    for (int32_t i = 0; i < n; ++i) d[i] = color;
}

// The weight is f alone; the alpha byte of color has no effect.
void ScalarFillBlend(uint32_t* d, int32_t n, uint32_t color, uint32_t f) {
    for (int32_t i = 0; i < n; ++i) d[i] = BlendWord(color, d[i], f);
}

// No weight is applied: all four bytes of word are added as they stand.
void ScalarFillAdd(uint32_t* d, int32_t n, uint32_t word) {
    for (int32_t i = 0; i < n; ++i) d[i] = AddWord(word, d[i]);
}

namespace {

// Rectangle forms of the rows above, for the scalar kernel set.
template <auto Row>
void Rect(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows) {
    // Row is a template argument, so each instance is an ordinary function that fits a SpanKernels
    // pointer.
    for (int32_t y = 0; y < rows; ++y, s += ss, d += ds) Row(s, d, n);
}
template <auto Row>
void RectP(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows, uint32_t v) {
    for (int32_t y = 0; y < rows; ++y, s += ss, d += ds) Row(s, d, n, v);
}
template <auto Row>
void FillRectOf(uint32_t* d, int32_t ds, int32_t n, int32_t rows, uint32_t v) {
    for (int32_t y = 0; y < rows; ++y, d += ds) Row(d, n, v);
}
void FillBlendRect(uint32_t* d, int32_t ds, int32_t n, int32_t rows, uint32_t color, uint32_t f) {
    for (int32_t y = 0; y < rows; ++y, d += ds) ScalarFillBlend(d, n, color, f);
}

}  // namespace

void ScalarCopyRect(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows) {
    const size_t row_bytes = static_cast<size_t>(n) * 4u;
    const uintptr_t sa = reinterpret_cast<uintptr_t>(s), da = reinterpret_cast<uintptr_t>(d);
    // Rows that follow each other in both bitmaps (full-width draws) are one block;
    // it is copied at once unless source and target overlap, where the row order counts.
    if (ss == n && ds == n && rows > 1) {
        const size_t bytes = row_bytes * static_cast<size_t>(rows);
        if (sa + bytes <= da || da + bytes <= sa) {
            std::memcpy(d, s, bytes);
            return;
        }
    }
    // A bitmap drawn into itself: rows that overlap their own source are copied in pixel
    // order, left to right. A target before its source reads only pixels not yet
    // written, which memmove does too; a target after it repeats the pixels just written.
    const bool rows_overlap = sa < da + row_bytes && da < sa + row_bytes;
    if (!rows_overlap) {
        for (int32_t y = 0; y < rows; ++y, s += ss, d += ds) std::memcpy(d, s, row_bytes);
    } else if (d < s) {
        for (int32_t y = 0; y < rows; ++y, s += ss, d += ds) std::memmove(d, s, row_bytes);
    } else {
        for (int32_t y = 0; y < rows; ++y, s += ss, d += ds)
            for (int32_t i = 0; i < n; ++i) d[i] = s[i];
    }
}

// Filled by position, so the order must follow the fields of SpanKernels. Many fields share a
// signature, and two swapped entries would still compile.
const SpanKernels kScalarKernels = {
    "scalar",
    ScalarCopyRect,
    Rect<ScalarAdd>,
    Rect<ScalarCopyOpaque>,
    Rect<ScalarCopyOver128>,
    RectP<ScalarBlendConst>,
    RectP<ScalarBlendAlpha>,
    RectP<ScalarAddConst>,
    RectP<ScalarAddAlpha>,
    FillRectOf<ScalarFill>,
    FillBlendRect,
    FillRectOf<ScalarFillAdd>,
};
// Tests the widest set first, since a processor usually reports the narrower ones along with it.
// With no matching bit the scalar set remains.
const SpanKernels& SelectSpanKernels(uint32_t features) {
    if (features & kCpuAvx512) return kAvx512Kernels;
    if (features & kCpuAvx2) return kAvx2Kernels;
    if (features & kCpuSse2) return kSse2Kernels;
    return kScalarKernels;
}

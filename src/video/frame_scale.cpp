// The one-pass scaled presentation: bars cleared, each source row widened once (SSE2
// stores of a repeated pixel where the processor has it) and converted to the target's
// depth, then copied to the other rows of its block; fit mode filters two source rows
// into one and then across.
#include "video/frame_scale.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sys/cpu.h"
#include "video/video_state.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUOLA_SCALE_X86 1
#endif

namespace {

#if QUOLA_SCALE_X86
// Each pixel written as whole 4-pixel stores that overlap the next block (which then
// overwrites the excess); the last pixel alone, so that nothing is written past the row.
__attribute__((target("sse2"))) void WidenRowSse2(const uint32_t* src, uint32_t* dst, int32_t width, int32_t n) {
    if (n < 2 || width <= 0) {
        WidenRowScalar(src, dst, width, n);
        return;
    }
    if (n == 2) {
        int32_t x = 0;
        for (; x + 4 <= width; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * x), _mm_unpacklo_epi32(v, v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * x + 4), _mm_unpackhi_epi32(v, v));
        }
        WidenRowScalar(src + x, dst + 2 * x, width - x, 2);
        return;
    }
    const int32_t stores = (n + 3) / 4;
    for (int32_t x = 0; x + 1 < width; ++x) {
        const __m128i v = _mm_set1_epi32(static_cast<int>(src[x]));
        uint32_t* d = dst + static_cast<ptrdiff_t>(x) * n;
        for (int32_t k = 0; k < stores; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * k), v);
    }
    WidenRowScalar(src + width - 1, dst + static_cast<ptrdiff_t>(width - 1) * n, 1, n);
}
#endif

#if QUOLA_SCALE_X86
// A row of 32-bit pixels by plain vector stores. memcpy of a few KB may use `rep movsb`,
// which some processors run many times slower when source and destination share their
// place within a 4 KB page, as a frame buffer and a window surface of the same pitch do.
__attribute__((target("sse2"))) void CopyRowSse2(const uint32_t* src, uint32_t* dst, int32_t width) {
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + 4));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + 8));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 4), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 8), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 12), d);
    }
    for (; x < width; ++x) dst[x] = src[x];
}
#endif

void CopyRowPlain(const uint32_t* src, uint32_t* dst, int32_t width) {
    std::memcpy(dst, src, static_cast<size_t>(width) * 4u);
}

using CopyFn = void (*)(const uint32_t*, uint32_t*, int32_t);

CopyFn ChooseCopy() {
#if QUOLA_SCALE_X86
    if (SysCpuFeatures() & kCpuSse2) return CopyRowSse2;
#endif
    return CopyRowPlain;
}

// Whole 32-bit rows (pitch-spaced copies of one row, and the 1x rows).
void CopyRow32(const void* src, void* dst, int32_t width) {
    static const CopyFn copy = ChooseCopy();
    copy(static_cast<const uint32_t*>(src), static_cast<uint32_t*>(dst), width);
}

using WidenFn = void (*)(const uint32_t*, uint32_t*, int32_t, int32_t);

WidenFn ChooseWiden() {
#if QUOLA_SCALE_X86
    if (SysCpuFeatures() & kCpuSse2) return WidenRowSse2;
#endif
    return WidenRowScalar;
}

int32_t BytesPerPixel(int32_t bits) { return bits == 16 ? 2 : bits == 24 ? 3 : 4; }

bool Aligned32(const void* p) { return reinterpret_cast<uintptr_t>(p) % alignof(uint32_t) == 0; }

// One 32-bit row into the target's depth.
void ConvertRow(const uint32_t* row, int32_t width, uint8_t* out, int32_t bits) {
    if (bits == 32 && Aligned32(out)) CopyRow32(row, out, width);
    else if (bits == 32) std::memcpy(out, row, static_cast<size_t>(width) * 4u);
    else ConvertFrame(row, width, 1, out, width * BytesPerPixel(bits), bits);
}

// The visible part of the place: columns [x0, x1) and rows [y0, y1) of the target.
struct Visible {
    int32_t x0, x1, y0, y1;
};

void ClearBars(const ScaleTarget& t, const Visible& v) {
    const int32_t bpp = BytesPerPixel(t.bits);
    const auto row_bytes = static_cast<size_t>(t.width) * static_cast<size_t>(bpp);
    for (int32_t y = 0; y < t.height; ++y) {
        uint8_t* row = t.pixels + static_cast<ptrdiff_t>(y) * t.pitch;
        if (y < v.y0 || y >= v.y1 || v.x0 >= v.x1) {
            std::memset(row, 0, row_bytes);  // black at every depth
            continue;
        }
        if (v.x0 > 0) std::memset(row, 0, static_cast<size_t>(v.x0) * static_cast<size_t>(bpp));
        if (v.x1 < t.width)
            std::memset(row + static_cast<ptrdiff_t>(v.x1) * bpp, 0, static_cast<size_t>(t.width - v.x1) * static_cast<size_t>(bpp));
    }
}

void ScaleInteger(const uint32_t* frame, int32_t fw, int32_t fh, const FramePlace& p, const ScaleTarget& t,
                  const Visible& v, std::vector<uint32_t>& scratch) {
    static const WidenFn widen = ChooseWiden();
    const int32_t n = p.multiple;
    const int32_t bpp = BytesPerPixel(t.bits);
    const auto visible_bytes = static_cast<size_t>(v.x1 - v.x0) * static_cast<size_t>(bpp);
    // Straight into the target when a whole 32-bit row is visible; else through one row.
    // (32-bit words only where the rows keep their alignment; pixel memory always does.)
    const bool aligned = Aligned32(t.pixels) && t.pitch % 4 == 0;
    const bool direct = t.bits == 32 && aligned && v.x0 == p.x && v.x1 == p.x + p.width;
    if (!direct) scratch.resize(static_cast<size_t>(p.width) + 4u);
    // The source rows that reach the visible rows.
    const int32_t sy0 = (v.y0 - p.y) / n, sy1 = (v.y1 - 1 - p.y) / n;
    for (int32_t sy = sy0; sy <= sy1 && sy < fh; ++sy) {
        const int32_t top = std::max(v.y0, p.y + sy * n), bottom = std::min(v.y1, p.y + (sy + 1) * n);
        uint8_t* first = t.pixels + static_cast<ptrdiff_t>(top) * t.pitch + static_cast<ptrdiff_t>(v.x0) * bpp;
        const uint32_t* src = frame + static_cast<size_t>(sy) * static_cast<size_t>(fw);
        if (direct) {
            if (n == 1) CopyRow32(src, first, fw);
            else widen(src, reinterpret_cast<uint32_t*>(first), fw, n);
        } else {
            if (n == 1) ConvertRow(src + (v.x0 - p.x), v.x1 - v.x0, first, t.bits);
            else {
                widen(src, scratch.data(), fw, n);
                ConvertRow(scratch.data() + (v.x0 - p.x), v.x1 - v.x0, first, t.bits);
            }
        }
        for (int32_t y = top + 1; y < bottom; ++y) {
            uint8_t* row = t.pixels + static_cast<ptrdiff_t>(y) * t.pitch + static_cast<ptrdiff_t>(v.x0) * bpp;
            if (aligned && visible_bytes % 4 == 0) CopyRow32(first, row, static_cast<int32_t>(visible_bytes / 4));
            else std::memcpy(row, first, visible_bytes);
        }
    }
}

// Source position of a target pixel's centre, in 1/256 pixels, clamped to the frame.
struct Tap {
    int32_t index;   // the left (upper) source pixel
    uint32_t weight; // of the right (lower) one, 0..256
};

Tap TapOf(int32_t target, int32_t placed, int32_t source) {
    const int64_t pos = ((2 * int64_t{target} + 1) * source * 256) / (2 * int64_t{placed}) - 128;
    if (pos <= 0) return Tap{0, 0};
    const int64_t last = int64_t{source - 1} * 256;
    if (pos >= last) return Tap{source - 1, 0};
    return Tap{static_cast<int32_t>(pos >> 8), static_cast<uint32_t>(pos & 255)};
}

uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t rb = ((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w) >> 8;
    const uint32_t g = ((a & 0x0000FF00u) * (256 - w) + (b & 0x0000FF00u) * w) >> 8;
    return (rb & 0x00FF00FFu) | (g & 0x0000FF00u);
}

// Two source rows blended into one (weight w of b), and a filtered row read across it
// at the taps: the scalar reference. The column has one pixel more than the frame (the
// last repeated), so that a tap's right neighbour is always there.
void BlendRowsScalar(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, int32_t n) {
    for (int32_t x = 0; x < n; ++x) out[x] = Lerp(a[x], b[x], w);
}

void ReadAcrossScalar(const uint32_t* column, const Tap* taps, uint32_t* out, int32_t n) {
    for (int32_t x = 0; x < n; ++x) out[x] = Lerp(column[taps[x].index], column[taps[x].index + 1], taps[x].weight);
}

#if QUOLA_SCALE_X86
// The same sums in 16-bit lanes: a * (256 - w) + b * w stays below 65536 for bytes and
// weights up to 256, so the results are the scalar ones bit for bit.
__attribute__((target("sse2"))) __m128i Blend16(__m128i a, __m128i b, __m128i wa, __m128i wb) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb)), 8);
}

__attribute__((target("sse2"))) void BlendRowsSse2(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out,
                                                    int32_t n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i wb = _mm_set1_epi16(static_cast<short>(w)), wa = _mm_set1_epi16(static_cast<short>(256 - w));
    int32_t x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        const __m128i lo = Blend16(_mm_unpacklo_epi8(pa, zero), _mm_unpacklo_epi8(pb, zero), wa, wb);
        const __m128i hi = Blend16(_mm_unpackhi_epi8(pa, zero), _mm_unpackhi_epi8(pb, zero), wa, wb);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
    }
    BlendRowsScalar(a + x, b + x, w, out + x, n - x);
}

// Two target pixels: each tap's pixel and its right neighbour, as 16-bit lanes.
__attribute__((target("sse2"))) __m128i ReadTwo(const uint32_t* column, const Tap& t0, const Tap& t1) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(column + t0.index));  // left0, right0
    const __m128i p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(column + t1.index));  // left1, right1
    const __m128i both = _mm_unpacklo_epi32(p0, p1);                                         // l0 l1 r0 r1
    const __m128i left = _mm_unpacklo_epi8(both, zero), right = _mm_unpackhi_epi8(both, zero);
    const auto w0 = static_cast<short>(t0.weight), w1 = static_cast<short>(t1.weight);
    const __m128i wb = _mm_set_epi16(w1, w1, w1, w1, w0, w0, w0, w0);
    const __m128i wa = _mm_sub_epi16(_mm_set1_epi16(256), wb);
    return Blend16(left, right, wa, wb);
}

__attribute__((target("sse2"))) void ReadAcrossSse2(const uint32_t* column, const Tap* taps, uint32_t* out, int32_t n) {
    int32_t x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m128i lo = ReadTwo(column, taps[x], taps[x + 1]);
        const __m128i hi = ReadTwo(column, taps[x + 2], taps[x + 3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
    }
    ReadAcrossScalar(column, taps + x, out + x, n - x);
}
#endif

struct LinearRows {
    void (*blend)(const uint32_t*, const uint32_t*, uint32_t, uint32_t*, int32_t) = BlendRowsScalar;
    void (*across)(const uint32_t*, const Tap*, uint32_t*, int32_t) = ReadAcrossScalar;
};

LinearRows ChooseLinear() {
    LinearRows rows;
#if QUOLA_SCALE_X86
    if (SysCpuFeatures() & kCpuSse2) {
        rows.blend = BlendRowsSse2;
        rows.across = ReadAcrossSse2;
    }
#endif
    return rows;
}

void ScaleLinear(const uint32_t* frame, int32_t fw, int32_t fh, const FramePlace& p, const ScaleTarget& t,
                 const Visible& v, std::vector<uint32_t>& scratch) {
    static const LinearRows rows = ChooseLinear();
    const int32_t vw = v.x1 - v.x0;
    scratch.resize(static_cast<size_t>(fw) + 1u + static_cast<size_t>(vw));
    uint32_t* column = scratch.data();      // the two source rows filtered into one, one pixel more
    uint32_t* out = column + fw + 1;        // the target row at 32 bits
    static std::vector<Tap> across;         // presentation runs on the main thread only
    across.resize(static_cast<size_t>(vw));
    Tap* taps = across.data();
    for (int32_t x = 0; x < vw; ++x) taps[x] = TapOf(v.x0 + x - p.x, p.width, fw);
    const int32_t bpp = BytesPerPixel(t.bits);
    for (int32_t y = v.y0; y < v.y1; ++y) {
        const Tap ty = TapOf(y - p.y, p.height, fh);
        const uint32_t* a = frame + static_cast<size_t>(ty.index) * static_cast<size_t>(fw);
        const uint32_t* b = ty.weight ? a + fw : a;
        rows.blend(a, b, ty.weight, column, fw);
        column[fw] = column[fw - 1];
        rows.across(column, taps, out, vw);
        ConvertRow(out, vw, t.pixels + static_cast<ptrdiff_t>(y) * t.pitch + static_cast<ptrdiff_t>(v.x0) * bpp, t.bits);
    }
}

}  // namespace

void WidenRowScalar(const uint32_t* src, uint32_t* dst, int32_t width, int32_t n) {
    for (int32_t x = 0; x < width; ++x)
        for (int32_t k = 0; k < n; ++k) *dst++ = src[x];
}

void WidenRow(const uint32_t* src, uint32_t* dst, int32_t width, int32_t n) {
    static const WidenFn widen = ChooseWiden();
    widen(src, dst, width, n);
}

void ScaleFrameInto(const uint32_t* frame, int32_t frame_w, int32_t frame_h, const FramePlace& place,
                    const ScaleTarget& target, std::vector<uint32_t>& scratch) {
    if (!target.pixels || target.width <= 0 || target.height <= 0) return;
    if (target.bits != 16 && target.bits != 24 && target.bits != 32) return;
    Visible v{std::max(0, place.x), std::min(target.width, place.x + place.width), std::max(0, place.y),
              std::min(target.height, place.y + place.height)};
    const bool drawable = frame && frame_w > 0 && frame_h > 0 && place.width > 0 && place.height > 0;
    if (!drawable || v.x0 >= v.x1 || v.y0 >= v.y1) v = Visible{0, 0, 0, 0};
    ClearBars(target, v);
    if (v.x0 >= v.x1) return;
    const bool integer = place.multiple > 0 && place.width == frame_w * place.multiple &&
                         place.height == frame_h * place.multiple;
    if (integer) ScaleInteger(frame, frame_w, frame_h, place, target, v, scratch);
    else ScaleLinear(frame, frame_w, frame_h, place, target, v, scratch);
}

// The AVX-512 row kernels (sixteen pixels per step; a row's last pixels in one masked
// step of 512, 256 or 128 bits, the narrowest that holds them); built with
// -mavx512f -mavx512bw -mavx512vl and used only when the processor reports all three.
#include <immintrin.h>

// GCC 12's AVX-512 shift intrinsics start from an "undefined" vector that its
// uninitialised-use analysis reports falsely.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "gfx/span_simd_x86.h"
#include "gfx/span_simd_body.h"

namespace {

// A row's last pixels: one masked step of the narrowest width that holds them.
struct Avx512Xmm : Sse128 {
    // The members declared here hide any of the same name in Sse128, whose other operations are
    // used as they are. Narrow is void because no smaller step follows.
    static constexpr bool kCountedTail = false;
    using Narrow = void;
    using PMask = __mmask8;
    // Sets the low k bits, one for each pixel left: k = 3 gives binary 111.
    static PMask PartialMask(int32_t k) { return static_cast<__mmask8>((1u << k) - 1u); }
    // Pixels outside the mask are not read and come back as zero, so a row may end right at the
    // end of its memory.
    static V LoadPartial(const uint32_t* p, PMask m, int32_t) { return _mm_maskz_loadu_epi32(m, p); }
    // Pixels outside the mask keep their memory, which matters because the row's right-hand
    // neighbours may lie outside the rectangle.
    static void StorePartial(uint32_t* p, PMask m, int32_t, V v) { _mm_mask_storeu_epi32(p, m, v); }
};

struct Avx512Ymm : Avx256 {
    static constexpr bool kCountedTail = false;
    using Narrow = Avx512Xmm;
    using PMask = __mmask8;
    static PMask PartialMask(int32_t k) { return static_cast<__mmask8>((1u << k) - 1u); }
    static V LoadPartial(const uint32_t* p, PMask m, int32_t) { return _mm256_maskz_loadu_epi32(m, p); }
    static void StorePartial(uint32_t* p, PMask m, int32_t, V v) { _mm256_mask_storeu_epi32(p, m, v); }
};

struct Avx512 {
    using V = __m512i;
    static constexpr bool kCountedTail = false;
    using Narrow = Avx512Ymm;
    using PMask = __mmask16;
    static constexpr int32_t kLanes = 16;
    static constexpr bool kSsse3 = true;
    // Bytes of a are unsigned and those of b signed. Sums of neighbouring products saturate: 255 *
    // 127 twice gives 32767, not 64770. Swapping the arguments changes the result.
    static V MaddUbs(V a, V b) { return _mm512_maddubs_epi16(a, b); }
    static V Load(const uint32_t* p) { return _mm512_loadu_si512(p); }
    static void Store(uint32_t* p, V v) { _mm512_storeu_si512(p, v); }
    // Even k = 16 is fine, since the shift is done in 32 bits and gives 0xFFFF.
    static PMask PartialMask(int32_t k) { return static_cast<__mmask16>((1u << k) - 1u); }
    static V LoadPartial(const uint32_t* p, PMask m, int32_t) { return _mm512_maskz_loadu_epi32(m, p); }
    static void StorePartial(uint32_t* p, PMask m, int32_t, V v) { _mm512_mask_storeu_epi32(p, m, v); }
    static V Set1_16(uint32_t x) { return _mm512_set1_epi16(static_cast<int16_t>(x)); }
    static V Set1_32(uint32_t x) { return _mm512_set1_epi32(static_cast<int32_t>(x)); }
    static V Set1_64(uint64_t x) { return _mm512_set1_epi64(static_cast<long long>(x)); }
    // Unpacking works within each 128-bit lane: this half holds pixels 0, 1, 4, 5, 8, 9, 12 and
    // 13, UnpackHi8 the others. PackUs16 works by lanes too, so packing both halves restores the
    // order.
    static V UnpackLo8(V v) { return _mm512_unpacklo_epi8(v, _mm512_setzero_si512()); }
    static V UnpackHi8(V v) { return _mm512_unpackhi_epi8(v, _mm512_setzero_si512()); }
    // With zero as the low byte, each byte arrives multiplied by 256: 0x80 becomes 0x8000.
    static V UnpackLo8Shifted(V v) { return _mm512_unpacklo_epi8(_mm512_setzero_si512(), v); }
    static V UnpackHi8Shifted(V v) { return _mm512_unpackhi_epi8(_mm512_setzero_si512(), v); }
    static V InterleaveLo8(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
    static V InterleaveHi8(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
    // Reads its words as signed and clamps them to bytes: 300 gives 255 and -5 gives 0.
    static V PackUs16(V lo, V hi) { return _mm512_packus_epi16(lo, hi); }
    static V Mullo16(V a, V b) { return _mm512_mullo_epi16(a, b); }
    // Keeps the high half of the product. 0x8000 times 255 gives 127 here but -128 in Mulhi16,
    // which reads 0x8000 as negative.
    static V MulhiU16(V a, V b) { return _mm512_mulhi_epu16(a, b); }
    static V Mulhi16(V a, V b) { return _mm512_mulhi_epi16(a, b); }
    static V Add16(V a, V b) { return _mm512_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm512_sub_epi16(a, b); }
    static V Srli16By8(V a) { return _mm512_srli_epi16(a, 8); }
    static V Slli16By7(V a) { return _mm512_slli_epi16(a, 7); }
    static V Slli16(V a, int n) { return _mm512_slli_epi16(a, static_cast<unsigned>(n)); }
    // Saturates where Add8 wraps: 200 + 100 gives 255 here and 44 there.
    static V AddsU8(V a, V b) { return _mm512_adds_epu8(a, b); }
    static V SubsU8(V a, V b) { return _mm512_subs_epu8(a, b); }
    static V MinU8(V a, V b) { return _mm512_min_epu8(a, b); }
    static V Add8(V a, V b) { return _mm512_add_epi8(a, b); }
    static V Sub8(V a, V b) { return _mm512_sub_epi8(a, b); }
    static V Set1_8(uint32_t x) { return _mm512_set1_epi8(static_cast<char>(x)); }
    // Each hex 8 of the mask picks byte 3 of a pixel, its alpha, from a; the colour bytes come
    // from c.
    static V KeepAlpha(V c, V a) { return _mm512_mask_blend_epi8(0x8888888888888888ull, c, a); }
    static V Srli32By24(V a) { return _mm512_srli_epi32(a, 24); }
    // Copies the low 16 bits of a pixel's weight to its three colour words, while index -1 puts
    // zero in the alpha word. Pixels 0 and 1 of each lane match UnpackLo8's order; WeightsHi
    // serves 2 and 3.
    static V WeightsLo(V w) {
        return _mm512_shuffle_epi8(w, _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 0, 1, 0, 1, -1, -1, 4, 5, 4, 5, 4,
                                                                            5, -1, -1)));
    }
    static V WeightsHi(V w) {
        return _mm512_shuffle_epi8(w, _mm512_broadcast_i32x4(_mm_setr_epi8(8, 9, 8, 9, 8, 9, -1, -1, 12, 13, 12, 13,
                                                                            12, 13, -1, -1)));
    }
    // Only the top byte is tested: 0x01000000 takes s, while 0x00FFFFFF keeps d.
    static V SelectAlphaNonZero(V s, V d) {
        __mmask16 take = _mm512_test_epi32_mask(s, _mm512_set1_epi32(static_cast<int32_t>(0xFF000000u)));
        return _mm512_mask_blend_epi32(take, d, s);
    }
    // The comparison must be unsigned, since words with alpha 128 or more would be negative as
    // signed numbers. 0x81000000 is taken, 0x80FFFFFF is not.
    static V SelectAlphaOver128(V s, V d) {
        // alpha > 128 exactly when the whole word is above 0x80FFFFFF
        __mmask16 take = _mm512_cmpgt_epu32_mask(s, _mm512_set1_epi32(0x80FFFFFF));
        return _mm512_mask_blend_epi32(take, d, s);
    }
    // alpha <= t exactly when the word is at most t << 24 | 0xFFFFFF; 255 when at least 0xFF000000
    static bool AllAlphaAtMost(V s, uint32_t t) {
        // True only when no pixel exceeds the limit; t = 0 gives 0x00FFFFFF, so one pixel with
        // alpha 1 makes it false.
        return _mm512_cmpgt_epu32_mask(s, _mm512_set1_epi32(static_cast<int32_t>(t << 24 | 0xFFFFFFu))) == 0;
    }
    static bool AllAlphaOpaque(V s) {
        return _mm512_cmplt_epu32_mask(s, _mm512_set1_epi32(static_cast<int32_t>(0xFF000000u))) == 0;
    }
};

}  // namespace

// The types above have internal linkage, so other files reach these kernels through this table.
const SpanKernels kAvx512Kernels = Rows<Avx512>::Table("avx512");

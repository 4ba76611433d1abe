// The AVX-512 (F + BW) row kernels (sixteen pixels per step, the row's end done with
// masked loads and stores); built with -mavx512f -mavx512bw and used only when the
// processor reports both.
#include <immintrin.h>

// GCC 12's AVX-512 shift intrinsics start from an "undefined" vector that its
// uninitialised-use analysis reports falsely.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "gfx/span_simd_body.h"

namespace {

struct Avx512 {
    using V = __m512i;
    static constexpr int32_t kLanes = 16;
    static constexpr bool kMaskedTail = true;
    static V Load(const uint32_t* p) { return _mm512_loadu_si512(p); }
    static void Store(uint32_t* p, V v) { _mm512_storeu_si512(p, v); }
    static __mmask16 TailMask(int32_t left) { return static_cast<__mmask16>((1u << left) - 1u); }
    static V LoadMasked(const uint32_t* p, __mmask16 m) { return _mm512_maskz_loadu_epi32(m, p); }
    static void StoreMasked(uint32_t* p, __mmask16 m, V v) { _mm512_mask_storeu_epi32(p, m, v); }
    static V Set1_16(int16_t x) { return _mm512_set1_epi16(x); }
    static V Set1_32(uint32_t x) { return _mm512_set1_epi32(static_cast<int32_t>(x)); }
    static V Set1_64(uint64_t x) { return _mm512_set1_epi64(static_cast<long long>(x)); }
    static V UnpackLo8(V v) { return _mm512_unpacklo_epi8(v, _mm512_setzero_si512()); }
    static V UnpackHi8(V v) { return _mm512_unpackhi_epi8(v, _mm512_setzero_si512()); }
    static V PackUs16(V lo, V hi) { return _mm512_packus_epi16(lo, hi); }
    static V BroadcastAlpha16(V v) {
        return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(v, 0xFF), 0xFF);
    }
    static V Mullo16(V a, V b) { return _mm512_mullo_epi16(a, b); }
    static V Add16(V a, V b) { return _mm512_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm512_sub_epi16(a, b); }
    static V Srli16(V a) { return _mm512_srli_epi16(a, 8); }
    static V And(V a, V b) { return _mm512_and_si512(a, b); }
    static bool AnyAlpha(V s) {
        return _mm512_test_epi32_mask(s, _mm512_set1_epi32(static_cast<int32_t>(0xFF000000u))) != 0;
    }
    static V AddsU8(V a, V b) { return _mm512_adds_epu8(a, b); }
    static V SelectAlphaNonZero(V s, V d) {
        __mmask16 take = _mm512_test_epi32_mask(s, _mm512_set1_epi32(static_cast<int32_t>(0xFF000000u)));
        return _mm512_mask_blend_epi32(take, d, s);
    }
    static V SelectAlphaOver128(V s, V d) {
        // alpha > 128 exactly when the whole word is above 0x80FFFFFF
        __mmask16 take = _mm512_cmpgt_epu32_mask(s, _mm512_set1_epi32(0x80FFFFFF));
        return _mm512_mask_blend_epi32(take, d, s);
    }
};

}  // namespace

const SpanKernels kAvx512Kernels = Rows<Avx512>::Table("avx512");

// The SSE2 row kernels (four pixels per step), the baseline of every x86-64 processor.
#include <emmintrin.h>

#include "gfx/span_simd_body.h"

namespace {

struct Sse2 {
    using V = __m128i;
    static constexpr int32_t kLanes = 4;
    static constexpr bool kMaskedTail = false;
    static V Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void Store(uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    static int TailMask(int32_t) { return 0; }
    static V LoadMasked(const uint32_t*, int) { return _mm_setzero_si128(); }
    static void StoreMasked(uint32_t*, int, V) {}
    static V Set1_16(int16_t x) { return _mm_set1_epi16(x); }
    static V Set1_32(uint32_t x) { return _mm_set1_epi32(static_cast<int32_t>(x)); }
    static V Set1_64(uint64_t x) { return _mm_set1_epi64x(static_cast<long long>(x)); }
    static V UnpackLo8(V v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
    static V UnpackHi8(V v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
    static V PackUs16(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
    static V BroadcastAlpha16(V v) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
    }
    static V Mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V Srli16(V a) { return _mm_srli_epi16(a, 8); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static bool AnyAlpha(V s) {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, _mm_set1_epi32(static_cast<int32_t>(0xFF000000u))),
                                                 _mm_setzero_si128())) != 0xFFFF;
    }
    static V AddsU8(V a, V b) { return _mm_adds_epu8(a, b); }
    static V SelectAlphaNonZero(V s, V d) {
        V transparent = _mm_cmpeq_epi32(_mm_and_si128(s, _mm_set1_epi32(static_cast<int32_t>(0xFF000000u))),
                                        _mm_setzero_si128());
        return _mm_or_si128(_mm_and_si128(transparent, d), _mm_andnot_si128(transparent, s));
    }
    static V SelectAlphaOver128(V s, V d) {
        V take = _mm_cmpgt_epi32(_mm_srli_epi32(s, 24), _mm_set1_epi32(128));
        return _mm_or_si128(_mm_and_si128(take, s), _mm_andnot_si128(take, d));
    }
};

}  // namespace

const SpanKernels kSse2Kernels = Rows<Sse2>::Table("sse2");

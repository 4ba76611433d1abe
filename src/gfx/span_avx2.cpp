// The AVX2 row kernels (eight pixels per step); built with -mavx2 and used only when
// the processor reports AVX2.
#include <immintrin.h>

#include "gfx/span_simd_body.h"

namespace {

struct Avx2 {
    using V = __m256i;
    static constexpr int32_t kLanes = 8;
    static constexpr bool kMaskedTail = false;
    static V Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static void Store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    static int TailMask(int32_t) { return 0; }
    static V LoadMasked(const uint32_t*, int) { return _mm256_setzero_si256(); }
    static void StoreMasked(uint32_t*, int, V) {}
    static V Set1_16(int16_t x) { return _mm256_set1_epi16(x); }
    static V Set1_32(uint32_t x) { return _mm256_set1_epi32(static_cast<int32_t>(x)); }
    static V Set1_64(uint64_t x) { return _mm256_set1_epi64x(static_cast<long long>(x)); }
    static V UnpackLo8(V v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
    static V UnpackHi8(V v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
    static V PackUs16(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
    static V BroadcastAlpha16(V v) {
        return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF);
    }
    static V Mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V Srli16(V a) { return _mm256_srli_epi16(a, 8); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static bool AnyAlpha(V s) {
        return !_mm256_testz_si256(s, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)));
    }
    static V AddsU8(V a, V b) { return _mm256_adds_epu8(a, b); }
    static V SelectAlphaNonZero(V s, V d) {
        V transparent = _mm256_cmpeq_epi32(
            _mm256_and_si256(s, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u))), _mm256_setzero_si256());
        return _mm256_blendv_epi8(s, d, transparent);
    }
    static V SelectAlphaOver128(V s, V d) {
        V take = _mm256_cmpgt_epi32(_mm256_srli_epi32(s, 24), _mm256_set1_epi32(128));
        return _mm256_blendv_epi8(d, s, take);
    }
};

}  // namespace

const SpanKernels kAvx2Kernels = Rows<Avx2>::Table("avx2");

// The 128-bit and 256-bit vector operations the SIMD span kernels are written in,
// shared by span_sse2.cpp, span_avx2.cpp and span_avx512.cpp. Each of those files
// includes this after <immintrin.h> and gets its own internal copy built with its own
// flags (so the 128-bit steps of the AVX files are VEX-encoded and may use SSSE3).
// A row's last pixels are loaded and stored by count here; the AVX-512 file replaces
// that with masked steps.
#pragma once
#include <cstdint>

namespace {

// Sixteen-bit lane layout of an unpacked half: pixel p's blue, green, red, alpha in
// lanes 4p .. 4p + 3. The shuffle controls copy the low 16 bits of each pixel's word
// into its three colour lanes and zero its alpha lane, for the low and high half.
#define QUOLA_WEIGHTS_LO 0, 1, 0, 1, 0, 1, -1, -1, 4, 5, 4, 5, 4, 5, -1, -1
#define QUOLA_WEIGHTS_HI 8, 9, 8, 9, 8, 9, -1, -1, 12, 13, 12, 13, 12, 13, -1, -1

struct Sse128 {
    using V = __m128i;
    static constexpr int32_t kLanes = 4;
#ifdef __SSSE3__
    static constexpr bool kSsse3 = true;
    static V MaddUbs(V a, V b) { return _mm_maddubs_epi16(a, b); }
#else
    static constexpr bool kSsse3 = false;
#endif
    static V Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void Store(uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    static V Set1_16(uint32_t x) { return _mm_set1_epi16(static_cast<int16_t>(x)); }
    static V Set1_32(uint32_t x) { return _mm_set1_epi32(static_cast<int32_t>(x)); }
    static V Set1_64(uint64_t x) { return _mm_set1_epi64x(static_cast<long long>(x)); }
    static V UnpackLo8(V v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
    static V UnpackHi8(V v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
    static V UnpackLo8Shifted(V v) { return _mm_unpacklo_epi8(_mm_setzero_si128(), v); }  // bytes << 8
    static V UnpackHi8Shifted(V v) { return _mm_unpackhi_epi8(_mm_setzero_si128(), v); }
    static V InterleaveLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V InterleaveHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V PackUs16(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
    static V Mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V MulhiU16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V Mulhi16(V a, V b) { return _mm_mulhi_epi16(a, b); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V Srli16By8(V a) { return _mm_srli_epi16(a, 8); }
    static V Slli16By7(V a) { return _mm_slli_epi16(a, 7); }
    static V Slli16(V a, int n) { return _mm_slli_epi16(a, n); }
    static V AddsU8(V a, V b) { return _mm_adds_epu8(a, b); }
    static V SubsU8(V a, V b) { return _mm_subs_epu8(a, b); }
    static V MinU8(V a, V b) { return _mm_min_epu8(a, b); }
    static V Add8(V a, V b) { return _mm_add_epi8(a, b); }
    static V Sub8(V a, V b) { return _mm_sub_epi8(a, b); }
    static V Set1_8(uint32_t x) { return _mm_set1_epi8(static_cast<char>(x)); }
    // The colour bytes of c with the alpha bytes of a.
    static V KeepAlpha(V c, V a) {
        const V alpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
        return _mm_or_si128(_mm_andnot_si128(alpha, c), _mm_and_si128(alpha, a));
    }
    static V Srli32By24(V a) { return _mm_srli_epi32(a, 24); }
    // A per-pixel weight (the low 16 bits of each pixel's word, the high 16 bits 0) in
    // the pixel's colour lanes of the low / high unpacked half, 0 in its alpha lane.
#ifdef __SSSE3__
    static V WeightsLo(V w) { return _mm_shuffle_epi8(w, _mm_setr_epi8(QUOLA_WEIGHTS_LO)); }
    static V WeightsHi(V w) { return _mm_shuffle_epi8(w, _mm_setr_epi8(QUOLA_WEIGHTS_HI)); }
#else
    // (w, 0) pairs of 16-bit lanes per pixel: lanes 0, 0, 0, 1 of each pixel's four.
    static V WeightsLo(V w) {
        const V pairs = _mm_unpacklo_epi32(w, w);
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pairs, 0x40), 0x40);
    }
    static V WeightsHi(V w) {
        const V pairs = _mm_unpackhi_epi32(w, w);
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pairs, 0x40), 0x40);
    }
#endif
    static V SelectAlphaNonZero(V s, V d) {
        V transparent = _mm_cmpeq_epi32(_mm_and_si128(s, _mm_set1_epi32(static_cast<int32_t>(0xFF000000u))),
                                        _mm_setzero_si128());
        return _mm_or_si128(_mm_and_si128(transparent, d), _mm_andnot_si128(transparent, s));
    }
    static V SelectAlphaOver128(V s, V d) {
        V take = _mm_cmpgt_epi32(_mm_srli_epi32(s, 24), _mm_set1_epi32(128));
        return _mm_or_si128(_mm_and_si128(take, s), _mm_andnot_si128(take, d));
    }
    // Every pixel's alpha is at most t (0..255) / is 255.
    static bool AllAlphaAtMost(V s, uint32_t t) {
        return _mm_movemask_epi8(_mm_cmpgt_epi32(_mm_srli_epi32(s, 24), _mm_set1_epi32(static_cast<int32_t>(t)))) == 0;
    }
    static bool AllAlphaOpaque(V s) {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), _mm_set1_epi32(255))) == 0xFFFF;
    }

    // A row's last K (1..4) pixels: whole, halves and single words, or (K = 3) a
    // masked load where AVX2 has one; the other lanes read as 0. K is fixed per call.
    static constexpr bool kCountedTail = true;
    using Narrow = void;
    template <int K>
    static V LoadN(const uint32_t* p) {
        if constexpr (K == 4) {
            return Load(p);
        } else if constexpr (K == 2) {
            return _mm_loadl_epi64(reinterpret_cast<const V*>(p));
        } else if constexpr (K == 1) {
            return _mm_cvtsi32_si128(static_cast<int32_t>(p[0]));
        } else {
#ifdef __AVX2__
            return _mm_maskload_epi32(reinterpret_cast<const int*>(p), _mm_setr_epi32(-1, -1, -1, 0));
#else
            return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const V*>(p)),
                                      _mm_cvtsi32_si128(static_cast<int32_t>(p[2])));
#endif
        }
    }
    template <int K>
    static void StoreN(uint32_t* p, V v) {
        if constexpr (K == 4) {
            Store(p, v);
        } else if constexpr (K & 2) {
            _mm_storel_epi64(reinterpret_cast<V*>(p), v);
            if constexpr (K & 1) p[2] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
        } else {
            p[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
        }
    }
};

#ifdef __AVX2__
struct Avx256 {
    using V = __m256i;
    static constexpr int32_t kLanes = 8;
    static constexpr bool kSsse3 = true;
    static V MaddUbs(V a, V b) { return _mm256_maddubs_epi16(a, b); }
    static V Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static void Store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    static V Set1_16(uint32_t x) { return _mm256_set1_epi16(static_cast<int16_t>(x)); }
    static V Set1_32(uint32_t x) { return _mm256_set1_epi32(static_cast<int32_t>(x)); }
    static V Set1_64(uint64_t x) { return _mm256_set1_epi64x(static_cast<long long>(x)); }
    static V UnpackLo8(V v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
    static V UnpackHi8(V v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
    static V UnpackLo8Shifted(V v) { return _mm256_unpacklo_epi8(_mm256_setzero_si256(), v); }
    static V UnpackHi8Shifted(V v) { return _mm256_unpackhi_epi8(_mm256_setzero_si256(), v); }
    static V InterleaveLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V InterleaveHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V PackUs16(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
    static V Mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V MulhiU16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V Mulhi16(V a, V b) { return _mm256_mulhi_epi16(a, b); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V Srli16By8(V a) { return _mm256_srli_epi16(a, 8); }
    static V Slli16By7(V a) { return _mm256_slli_epi16(a, 7); }
    static V Slli16(V a, int n) { return _mm256_slli_epi16(a, n); }
    static V AddsU8(V a, V b) { return _mm256_adds_epu8(a, b); }
    static V SubsU8(V a, V b) { return _mm256_subs_epu8(a, b); }
    static V MinU8(V a, V b) { return _mm256_min_epu8(a, b); }
    static V Add8(V a, V b) { return _mm256_add_epi8(a, b); }
    static V Sub8(V a, V b) { return _mm256_sub_epi8(a, b); }
    static V Set1_8(uint32_t x) { return _mm256_set1_epi8(static_cast<char>(x)); }
    static V KeepAlpha(V c, V a) {
        return _mm256_blendv_epi8(c, a, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)));
    }
    static V Srli32By24(V a) { return _mm256_srli_epi32(a, 24); }
    static V WeightsLo(V w) { return _mm256_shuffle_epi8(w, _mm256_setr_epi8(QUOLA_WEIGHTS_LO, QUOLA_WEIGHTS_LO)); }
    static V WeightsHi(V w) { return _mm256_shuffle_epi8(w, _mm256_setr_epi8(QUOLA_WEIGHTS_HI, QUOLA_WEIGHTS_HI)); }
    static V SelectAlphaNonZero(V s, V d) {
        V transparent = _mm256_cmpeq_epi32(
            _mm256_and_si256(s, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u))), _mm256_setzero_si256());
        return _mm256_blendv_epi8(s, d, transparent);
    }
    static V SelectAlphaOver128(V s, V d) {
        V take = _mm256_cmpgt_epi32(_mm256_srli_epi32(s, 24), _mm256_set1_epi32(128));
        return _mm256_blendv_epi8(d, s, take);
    }
    static bool AllAlphaAtMost(V s, uint32_t t) {
        return _mm256_movemask_epi8(
                   _mm256_cmpgt_epi32(_mm256_srli_epi32(s, 24), _mm256_set1_epi32(static_cast<int32_t>(t)))) == 0;
    }
    // Every alpha bit set / some alpha bits set and some clear: the carry and the
    // neither-flag of the same test.
    static bool AllAlphaOpaque(V s) {
        return _mm256_testc_si256(s, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u))) != 0;
    }
    static bool AlphaMixed(V s) {
        return _mm256_testnzc_si256(s, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u))) != 0;
    }

    // The split-lane forms of the blends (span_simd_body.h): a pixel's bytes in two
    // 16-bit lanes each, the even bytes (blue, red) at the bottom of their lane, the odd
    // ones (green, alpha) at the top; no unpacking or packing.
    static constexpr bool kSplitLanes = true;
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    static V AvgU8(V a, V b) { return _mm256_avg_epu8(a, b); }
    static V Srli16(V a, int n) { return _mm256_srli_epi16(a, n); }
    // Each pixel's byte 1 (green) from odd, bytes 0 and 2 from even, whose byte 3 is 0.
    static V TakeGreen(V even, V odd) {
        return _mm256_blendv_epi8(even, odd, _mm256_set1_epi32(0x00008000));
    }
    // The cache lines of the next row, one vector's worth per step: the hardware's
    // prefetch does not follow a sprite's rows across a wide target.
    static void PrefetchNextRow(const uint32_t* s, const uint32_t* d) {
        _mm_prefetch(reinterpret_cast<const char*>(s), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(d), _MM_HINT_T0);
    }
    // Each pixel's alpha in both of its 16-bit lanes.
    static V AlphaInBothLanes(V s) {
        return _mm256_shuffle_epi8(s, _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1, 3,
                                                       -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1));
    }

    // A row's last K (5..8) pixels: a masked load, and (masked stores being slow on
    // some processors of this kind) a 128-bit store plus the pieces of the rest.
    static constexpr bool kCountedTail = true;
    using Narrow = Sse128;
    template <int K>
    static V LoadN(const uint32_t* p) {
        if constexpr (K == 8) return Load(p);
        return _mm256_maskload_epi32(reinterpret_cast<const int*>(p),
                                     _mm256_setr_epi32(-1, -1, -1, -1, -1, K > 5 ? -1 : 0, K > 6 ? -1 : 0, 0));
    }
    template <int K>
    static void StoreN(uint32_t* p, V v) {
        if constexpr (K == 8) return Store(p, v);
        Sse128::Store(p, _mm256_castsi256_si128(v));
        Sse128::StoreN<K - 4>(p + 4, _mm256_extracti128_si256(v, 1));
    }
};
#endif

#undef QUOLA_WEIGHTS_LO
#undef QUOLA_WEIGHTS_HI

}  // namespace

// The SIMD row kernels written once over a vector traits type T; span_sse2.cpp,
// span_avx2.cpp and span_avx512.cpp each include it with their own traits and
// compile flags. Everything here has internal linkage, so the copies built for
// different instruction sets never mix. The arithmetic is the scalar reference's in
// 16-bit lanes: (s * f + d * (256 - f)) >> 8 never exceeds 65280, so no lane wraps.
// The alpha lane gets the weights (0, 256), which leaves the target's alpha as it was.
#pragma once
#include <cstdint>

#include "gfx/span.h"

namespace {

// Weight vector: f in the three colour lanes of every pixel, 0 in the alpha lane.
template <class T>
inline typename T::V ColourWeights(uint32_t f) {
    return T::Set1_64(static_cast<uint64_t>(f) | (static_cast<uint64_t>(f) << 16) | (static_cast<uint64_t>(f) << 32));
}

template <class T>
inline typename T::V BlendHalf(typename T::V s16, typename T::V d16, typename T::V fs, typename T::V fd) {
    return T::Srli16(T::Add16(T::Mullo16(s16, fs), T::Mullo16(d16, fd)));
}

// Per-pixel weights (alpha * a) >> 8 from the 16-bit source lanes, colour lanes only.
template <class T>
inline typename T::V AlphaWeights(typename T::V s16, typename T::V va, typename T::V colour_mask) {
    return T::And(T::Srli16(T::Mullo16(T::BroadcastAlpha16(s16), va)), colour_mask);
}

template <class T>
struct Rows {
    using V = typename T::V;
    static constexpr int32_t L = T::kLanes;

    // Runs body(s, d) -> new d over every row of the rectangle, each row's end done by
    // a masked step or by the scalar tail.
    // With kSkipClear, steps whose source alphas are all 0 are left out: the per-pixel
    // weights are then 0 and the target would come out unchanged anyway.
    template <bool kSkipClear = false, class Body, class Tail>
    static void Run(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows, Body body,
                    Tail tail) {
        const int32_t whole = n - n % L;
        [[maybe_unused]] const auto m = T::TailMask(n - whole);
        for (int32_t y = 0; y < rows; ++y, s += ss, d += ds) {
            for (int32_t i = 0; i < whole; i += L) {
                const V sv = T::Load(s + i);
                if (kSkipClear && !T::AnyAlpha(sv)) continue;
                T::Store(d + i, body(sv, T::Load(d + i)));
            }
            if (whole < n) {
                if constexpr (T::kMaskedTail) {
                    const V sv = T::LoadMasked(s + whole, m);
                    if (kSkipClear && !T::AnyAlpha(sv)) continue;
                    T::StoreMasked(d + whole, m, body(sv, T::LoadMasked(d + whole, m)));
                } else {
                    tail(s + whole, d + whole, n - whole);
                }
            }
        }
    }

    static void Add(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows) {
        Run(s, ss, d, ds, n, rows, [](V sv, V dv) { return T::AddsU8(sv, dv); }, ScalarAdd);
    }

    static void CopyOpaque(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows) {
        Run(s, ss, d, ds, n, rows, [](V sv, V dv) { return T::SelectAlphaNonZero(sv, dv); }, ScalarCopyOpaque);
    }

    static void CopyOver128(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows) {
        Run(s, ss, d, ds, n, rows, [](V sv, V dv) { return T::SelectAlphaOver128(sv, dv); }, ScalarCopyOver128);
    }

    static void BlendConst(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows,
                   uint32_t f) {
        const V fs = ColourWeights<T>(f);
        const V fd = T::Sub16(T::Set1_16(256), fs);
        Run(
            s, ss, d, ds, n, rows,
            [&](V sv, V dv) {
                V lo = BlendHalf<T>(T::UnpackLo8(sv), T::UnpackLo8(dv), fs, fd);
                V hi = BlendHalf<T>(T::UnpackHi8(sv), T::UnpackHi8(dv), fs, fd);
                return T::PackUs16(lo, hi);
            },
            [f](const uint32_t* ts, uint32_t* td, int32_t tn) { ScalarBlendConst(ts, td, tn, f); });
    }

    static void BlendAlpha(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows,
                   uint32_t a) {
        const V va = T::Set1_16(static_cast<int16_t>(a));
        const V mask = ColourWeights<T>(0xFFFF);
        const V v256 = T::Set1_16(256);
        Run(
            s, ss, d, ds, n, rows,
            [&](V sv, V dv) {
                V slo = T::UnpackLo8(sv), shi = T::UnpackHi8(sv);
                V flo = AlphaWeights<T>(slo, va, mask), fhi = AlphaWeights<T>(shi, va, mask);
                V lo = BlendHalf<T>(slo, T::UnpackLo8(dv), flo, T::Sub16(v256, flo));
                V hi = BlendHalf<T>(shi, T::UnpackHi8(dv), fhi, T::Sub16(v256, fhi));
                return T::PackUs16(lo, hi);
            },
            [a](const uint32_t* ts, uint32_t* td, int32_t tn) { ScalarBlendAlpha(ts, td, tn, a); });
    }

    static void AddConst(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows,
                   uint32_t f) {
        const V fs = ColourWeights<T>(f);
        Run(
            s, ss, d, ds, n, rows,
            [&](V sv, V dv) {
                V lo = T::Srli16(T::Mullo16(T::UnpackLo8(sv), fs));
                V hi = T::Srli16(T::Mullo16(T::UnpackHi8(sv), fs));
                return T::AddsU8(dv, T::PackUs16(lo, hi));
            },
            [f](const uint32_t* ts, uint32_t* td, int32_t tn) { ScalarAddConst(ts, td, tn, f); });
    }

    static void AddAlpha(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows,
                   uint32_t a) {
        const V va = T::Set1_16(static_cast<int16_t>(a));
        const V mask = ColourWeights<T>(0xFFFF);
        Run(
            s, ss, d, ds, n, rows,
            [&](V sv, V dv) {
                V slo = T::UnpackLo8(sv), shi = T::UnpackHi8(sv);
                V lo = T::Srli16(T::Mullo16(slo, AlphaWeights<T>(slo, va, mask)));
                V hi = T::Srli16(T::Mullo16(shi, AlphaWeights<T>(shi, va, mask)));
                return T::AddsU8(dv, T::PackUs16(lo, hi));
            },
            [a](const uint32_t* ts, uint32_t* td, int32_t tn) { ScalarAddAlpha(ts, td, tn, a); });
    }

    // The fills: the source is the target itself, the colour a constant.
    static void Fill(uint32_t* d, int32_t ds, int32_t n, int32_t rows, uint32_t color) {
        const V c = T::Set1_32(color);
        Run(d, ds, d, ds, n, rows, [&](V, V) { return c; },
            [color](const uint32_t*, uint32_t* td, int32_t tn) { ScalarFill(td, tn, color); });
    }

    static void FillBlend(uint32_t* d, int32_t ds, int32_t n, int32_t rows, uint32_t color, uint32_t f) {
        const V c16 = T::UnpackLo8(T::Set1_32(color));
        const V fs = ColourWeights<T>(f);
        const V cf = T::Mullo16(c16, fs);
        const V fd = T::Sub16(T::Set1_16(256), fs);
        Run(
            d, ds, d, ds, n, rows,
            [&](V, V dv) {
                V lo = T::Srli16(T::Add16(cf, T::Mullo16(T::UnpackLo8(dv), fd)));
                V hi = T::Srli16(T::Add16(cf, T::Mullo16(T::UnpackHi8(dv), fd)));
                return T::PackUs16(lo, hi);
            },
            [color, f](const uint32_t*, uint32_t* td, int32_t tn) { ScalarFillBlend(td, tn, color, f); });
    }

    static void FillAdd(uint32_t* d, int32_t ds, int32_t n, int32_t rows, uint32_t word) {
        const V w = T::Set1_32(word);
        Run(d, ds, d, ds, n, rows, [&](V, V dv) { return T::AddsU8(dv, w); },
            [word](const uint32_t*, uint32_t* td, int32_t tn) { ScalarFillAdd(td, tn, word); });
    }

    static constexpr SpanKernels Table(const char* name) {
        return {name,       ScalarCopyRect, Add,  CopyOpaque, CopyOver128, BlendConst,
                BlendAlpha, AddConst,            AddAlpha, Fill,  FillBlend,   FillAdd};
    }
};

}  // namespace

// The SIMD row kernels written once over vector traits; span_sse2.cpp, span_avx2.cpp
// and span_avx512.cpp each include it with their own traits and compile flags.
// Everything here has internal linkage, so the copies built for different instruction
// sets never mix. The arithmetic gives the scalar reference's bytes exactly, in 16-bit
// lanes; the alpha lane always gets the weight 0, which leaves the target's alpha.
//
// A traits type U has the operations of span_simd_x86.h, Narrow (the next narrower
// traits, or void) and the partial steps of a row's last k pixels: with kCountedTail,
// LoadN<k> and StoreN<k> for a count fixed at compile time; otherwise a mask type
// PMask, PartialMask(k), LoadPartial(p, m, k) and StorePartial(p, m, k, v). A row's end
// runs at the narrowest width that holds it, chosen once per call, as is k.
#pragma once
#include <cstdint>
#include <type_traits>

#include "gfx/span.h"

namespace {

// Weight vector: w in the three colour lanes of every pixel, 0 in the alpha lane.
template <class U>
inline typename U::V ColourWeights(uint32_t w) {
    return U::Set1_64(static_cast<uint64_t>(w) | (static_cast<uint64_t>(w) << 16) | (static_cast<uint64_t>(w) << 32));
}

// (s * f + d * (256 - f)) >> 8 per colour byte, computed as d + floor((s - d) * f / 256):
// the high half of ((s - d) << k) * (f << (8 - k)), whose floor is the floor of the
// quotient, so every byte equals the reference. With SSSE3, k = 6 and (s - d) * 64
// comes from one multiply-add of the interleaved bytes (s * 64 + d * -64); plain SSE2
// unpacks, subtracts and shifts, with k = 7. Both factors fit a signed lane either way
// (|s - d| * 128 <= 32640, 4f <= 1020). The weights fw hold f << (8 - k).
template <class U>
inline constexpr int kMixWeightShift = U::kSsse3 ? 2 : 1;

template <class U, bool kHigh>
inline typename U::V MixHalf(typename U::V s, typename U::V d, typename U::V fw) {
    using V = typename U::V;
    const V d16 = kHigh ? U::UnpackHi8(d) : U::UnpackLo8(d);
    V diff;
    if constexpr (U::kSsse3) {
        const V sd = kHigh ? U::InterleaveHi8(s, d) : U::InterleaveLo8(s, d);
        diff = U::MaddUbs(sd, U::Set1_16(0xC040));  // bytes 64, -64
    } else {
        const V s16 = kHigh ? U::UnpackHi8(s) : U::UnpackLo8(s);
        diff = U::Slli16By7(U::Sub16(s16, d16));
    }
    return U::Add16(d16, U::Mulhi16(diff, fw));
}

// (s * f) >> 8 per lane as the high half of (s << 8) * f, s << 8 being the byte
// interleaved above a zero byte.
template <class U, bool kHigh>
inline typename U::V ScaleHalf(typename U::V s, typename U::V f16) {
    return U::MulhiU16(kHigh ? U::UnpackHi8Shifted(s) : U::UnpackLo8Shifted(s), f16);
}

// Each pixel's weight (alpha * a) >> 8, once per vector in the low 16 bits of the
// pixel's word: the high half of alpha * (a << 8). va8 holds a << 8.
template <class U>
inline typename U::V AlphaWeights(typename U::V s, typename U::V va8) {
    return U::MulhiU16(U::Srli32By24(s), va8);
}

// The pixel operations: built once per call with their parameters, applied to one
// vector of source and target pixels.
template <class U>
struct AddOp {
    using V = typename U::V;
    V operator()(V s, V d) const { return U::AddsU8(s, d); }
};

template <class U>
struct CopyOpaqueOp {
    using V = typename U::V;
    V operator()(V s, V d) const { return U::SelectAlphaNonZero(s, d); }
};

template <class U>
struct CopyOver128Op {
    using V = typename U::V;
    V operator()(V s, V d) const { return U::SelectAlphaOver128(s, d); }
};

template <class U>
struct BlendConstOp {
    using V = typename U::V;
    V fw;
    explicit BlendConstOp(uint32_t f) : fw(ColourWeights<U>(f << kMixWeightShift<U>)) {}
    V operator()(V s, V d) const { return U::PackUs16(MixHalf<U, false>(s, d, fw), MixHalf<U, true>(s, d, fw)); }
};

// The largest pixel alpha whose weight (alpha * a) >> 8 is 0: such pixels leave the
// target as it is, under Blend and AddAlpha alike.
inline uint32_t ZeroWeightAlpha(uint32_t a) { return a == 0 ? 255u : 255u / a; }

// The weight 254 (an opaque pixel at global alpha 1) on whole bytes, without widening:
// (s * 254 + d * 2) >> 8 is s less 1 for s - d in 1..128 and 2 above, plus 1 for d - s of
// 128 or more; (s * 254) >> 8 is s less 1 for s >= 1 and 1 more for s >= 129. Checked
// against the formulas for every pair of bytes by the kernel tests.
template <class U>
inline typename U::V Blend254(typename U::V s, typename U::V d) {
    using V = typename U::V;
    const V one = U::Set1_8(1);
    const V up = U::SubsU8(s, d), down = U::SubsU8(d, s);
    const V less = U::Add8(U::MinU8(up, one), U::MinU8(U::SubsU8(up, U::Set1_8(128)), one));
    const V more = U::MinU8(U::SubsU8(down, U::Set1_8(127)), one);
    return U::KeepAlpha(U::Add8(U::Sub8(s, less), more), d);
}

template <class U>
inline typename U::V Scale254(typename U::V s) {
    using V = typename U::V;
    const V one = U::Set1_8(1);
    return U::Sub8(U::Sub8(s, U::MinU8(s, one)), U::MinU8(U::SubsU8(s, U::Set1_8(128)), one));
}

// The split-lane forms, for traits with kSplitLanes (AVX2): each pixel's bytes stay in
// its two 16-bit lanes, the even bytes (blue, red) taken by a mask and the odd ones
// (green, alpha) by a shift, so there is no unpacking to 16 bits and no packing back.
template <class U>
constexpr bool SplitLanes() {
    if constexpr (requires { U::kSplitLanes; })
        return U::kSplitLanes;
    else
        return false;
}

// d + floor((s - d) * f / 256) per colour byte, the target's alpha kept. The result
// lies in 0..255, so only its low 8 bits are needed, and those are bits 8..15 of the
// exact product (s - d) * f (|s - d| * f <= 65025), which the low 16-bit multiply gives;
// they are added to d with a byte add that wraps. f holds each pixel's weight in both of
// its lanes; the alpha byte's product is left out (a byte of 0 there).
template <class U>
inline typename U::V MixSplit(typename U::V s, typename U::V d, typename U::V f) {
    using V = typename U::V;
    const V low = U::Set1_16(0x00FF);
    const V even = U::Mullo16(U::Sub16(U::And(s, low), U::And(d, low)), f);
    const V odd = U::Mullo16(U::Sub16(U::Srli16By8(s), U::Srli16By8(d)), f);
    return U::Add8(d, U::TakeGreen(U::Srli16By8(even), odd));
}

// The weight 254 (an opaque pixel at global alpha 1), (s * 254 + d * 2) >> 8 =
// s + floor((d - s) / 128), on whole bytes: avg(d, 255 - s) = floor((d - s + 256) / 2),
// and that over 64 is floor((d - s) / 128) + 2, in 0..3. The target's alpha is kept.
template <class U>
inline typename U::V Blend254Split(typename U::V s, typename U::V d) {
    using V = typename U::V;
    const V q = U::And(U::Srli16(U::AvgU8(d, U::Xor(s, U::Set1_8(0xFF))), 6), U::Set1_8(3));
    return U::KeepAlpha(U::Sub8(U::Add8(s, q), U::Set1_8(2)), d);
}

// (s * f) >> 8 per colour byte in place, 0 in the alpha byte: for the even bytes the
// high half of (s << 8) * f, for green the top byte of the exact s * f (at most 65025).
// Weights as for MixSplit.
template <class U>
inline typename U::V ScaleSplit(typename U::V s, typename U::V f) {
    using V = typename U::V;
    const V even = U::MulhiU16(U::Slli16(s, 8), f);
    const V odd = U::Mullo16(U::Srli16By8(s), f);
    return U::TakeGreen(even, odd);
}

// (s * 254) >> 8 = s - ceil(s / 128) on the colour bytes, 0 in the alpha byte:
// avg(s, 126) = floor((s + 127) / 2), and that over 64 is ceil(s / 128).
template <class U>
inline typename U::V Scale254Split(typename U::V s) {
    using V = typename U::V;
    const V colour = U::And(s, U::Set1_32(0x00FFFFFF));
    const V up = U::And(U::Srli16(U::AvgU8(colour, U::Set1_8(126)), 6), U::Set1_8(3));
    return U::Sub8(colour, up);
}

// Per-pixel weights from the source alpha, with the two shortcuts sprites mostly take: a
// vector whose pixels all weigh 0 is skipped (the target stays as it is), and one whose
// pixels are all opaque uses the one weight of alpha 255, built once per call (on whole
// bytes when that weight is 254, at global alpha 1).
template <class U>
struct BlendAlphaOp {
    using V = typename U::V;
    static constexpr bool kShortcuts = true;
    V va8, opaque_fw, opaque_f;
    uint32_t zero_alpha;
    bool full;  // global alpha 1: opaque pixels weigh 254
    explicit BlendAlphaOp(uint32_t a)
        : va8(U::Set1_16(a << 8)), opaque_fw(ColourWeights<U>(((255u * a) >> 8) << kMixWeightShift<U>)),
          opaque_f(U::Set1_16((255u * a) >> 8)),
          zero_alpha(ZeroWeightAlpha(a)), full(a == 255) {}
    V operator()(V s, V d) const {
        if constexpr (SplitLanes<U>()) {
            return MixSplit<U>(s, d, U::MulhiU16(U::AlphaInBothLanes(s), va8));
        } else {
            const V fw = U::Slli16(AlphaWeights<U>(s, va8), kMixWeightShift<U>);
            return U::PackUs16(MixHalf<U, false>(s, d, U::WeightsLo(fw)), MixHalf<U, true>(s, d, U::WeightsHi(fw)));
        }
    }
    template <bool kFull>
    V Opaque(V s, V d) const {
        if constexpr (SplitLanes<U>()) {
            if constexpr (kFull) return Blend254Split<U>(s, d);
            return MixSplit<U>(s, d, opaque_f);
        } else {
            if constexpr (kFull) return Blend254<U>(s, d);
            return U::PackUs16(MixHalf<U, false>(s, d, opaque_fw), MixHalf<U, true>(s, d, opaque_fw));
        }
    }
};

template <class U>
struct AddConstOp {
    using V = typename U::V;
    V fs;
    explicit AddConstOp(uint32_t f) : fs(ColourWeights<U>(f)) {}
    V operator()(V s, V d) const {
        return U::AddsU8(d, U::PackUs16(ScaleHalf<U, false>(s, fs), ScaleHalf<U, true>(s, fs)));
    }
};

template <class U>
struct AddAlphaOp {
    using V = typename U::V;
    static constexpr bool kShortcuts = true;
    V va8, opaque_fs;
    uint32_t zero_alpha;
    bool full;
    explicit AddAlphaOp(uint32_t a)
        : va8(U::Set1_16(a << 8)), opaque_fs(ColourWeights<U>((255u * a) >> 8)), zero_alpha(ZeroWeightAlpha(a)),
          full(a == 255) {}
    V operator()(V s, V d) const {
        if constexpr (SplitLanes<U>()) {
            return U::AddsU8(d, ScaleSplit<U>(s, U::MulhiU16(U::AlphaInBothLanes(s), va8)));
        } else {
            const V f = AlphaWeights<U>(s, va8);
            const V lo = ScaleHalf<U, false>(s, U::WeightsLo(f)), hi = ScaleHalf<U, true>(s, U::WeightsHi(f));
            return U::AddsU8(d, U::PackUs16(lo, hi));
        }
    }
    template <bool kFull>
    V Opaque(V s, V d) const {
        if constexpr (kFull && SplitLanes<U>()) return U::AddsU8(d, Scale254Split<U>(s));
        if constexpr (kFull && !SplitLanes<U>()) return U::KeepAlpha(U::AddsU8(d, Scale254<U>(s)), d);
        return U::AddsU8(d, U::PackUs16(ScaleHalf<U, false>(s, opaque_fs), ScaleHalf<U, true>(s, opaque_fs)));
    }
};

// Whether an operation has the per-vector shortcuts above.
template <class Op, class = void>
struct HasShortcuts : std::false_type {};
template <class Op>
struct HasShortcuts<Op, std::void_t<decltype(Op::kShortcuts)>> : std::true_type {};

// The fills: the source is the target itself and is not read.
template <class U>
struct FillOp {
    using V = typename U::V;
    V c;
    explicit FillOp(uint32_t color) : c(U::Set1_32(color)) {}
    V operator()(V, V) const { return c; }
};

template <class U>
struct FillBlendOp {
    using V = typename U::V;
    V cf, fd;
    FillBlendOp(uint32_t color, uint32_t f)
        : cf(U::Mullo16(U::UnpackLo8(U::Set1_32(color)), ColourWeights<U>(f))),
          fd(U::Sub16(U::Set1_16(256), ColourWeights<U>(f))) {}
    V operator()(V, V d) const {
        const V lo = U::Srli16By8(U::Add16(cf, U::Mullo16(U::UnpackLo8(d), fd)));
        const V hi = U::Srli16By8(U::Add16(cf, U::Mullo16(U::UnpackHi8(d), fd)));
        return U::PackUs16(lo, hi);
    }
};

template <class U>
struct FillAddOp {
    using V = typename U::V;
    V w;
    explicit FillAddOp(uint32_t word) : w(U::Set1_32(word)) {}
    V operator()(V, V d) const { return U::AddsU8(d, w); }
};

// The lanes of a traits type, 0 for none.
template <class U>
constexpr int32_t LanesOf() {
    if constexpr (std::is_void_v<U>)
        return 0;
    else
        return U::kLanes;
}

// Loads and stores of a row's last K pixels, K fixed at compile time.
template <class U, int32_t K>
struct CountedIo {
    static typename U::V Load(const uint32_t* p) { return U::template LoadN<K>(p); }
    static void Store(uint32_t* p, typename U::V v) { U::template StoreN<K>(p, v); }
};

// The same with a mask made once per call.
template <class U>
struct MaskedIo {
    typename U::PMask m;
    int32_t k;
    typename U::V Load(const uint32_t* p) const { return U::LoadPartial(p, m, k); }
    void Store(uint32_t* p, typename U::V v) const { U::StorePartial(p, m, k, v); }
};

struct NoTail {
    void operator()(const uint32_t*, uint32_t*) const {}
};

// Clears the upper halves of the vector registers when it goes out of scope, in the AVX
// and AVX-512 copies: the kernels return to code that may use legacy SSE, which pays a
// transition (or false-dependency) penalty while those halves hold state. Explicit, so
// it does not depend on the compiler adding vzeroupper, which GCC does only when it
// optimises. Nothing in the plain SSE2 copy.
struct LeaveVectorStateClean {
    LeaveVectorStateClean() = default;
    LeaveVectorStateClean(const LeaveVectorStateClean&) = delete;
    LeaveVectorStateClean& operator=(const LeaveVectorStateClean&) = delete;
#ifdef __AVX__
    ~LeaveVectorStateClean() { _mm256_zeroupper(); }
#endif
};

template <class T>
struct Rows {
    static constexpr int32_t L = T::kLanes;

    // One step over a row's last pixels at width U, loaded and stored through Io.
    template <class U, class Io, template <class> class Op>
    struct Tail {
        Io io;
        Op<U> op;
        template <class... P>
        explicit Tail(Io i, P... p) : io(i), op(p...) {}
        void operator()(const uint32_t* s, uint32_t* d) const { io.Store(d, op(io.Load(s), io.Load(d))); }
    };

    // Runs Op over every row of the rectangle: whole vectors, then the row's last
    // pixels at the narrowest width that holds them. The choice is made here, once per
    // call, so short rows (glyphs) pay no per-row set-up.
    template <template <class> class Op, class... P>
    static void Run(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows, P... p) {
        [[maybe_unused]] const LeaveVectorStateClean clean_on_every_exit;
        if (n <= 0 || rows <= 0) return;
        const int32_t left = n & (L - 1);
        const int32_t whole = n - left;
        auto walk = [&](const auto& tail) {
            if (whole == 0) {  // rows shorter than a vector (glyphs): the tail step alone
                for (int32_t y = 0; y < rows; ++y, s += ss, d += ds) tail(s, d);
                return;
            }
            const Op<T> op(p...);
            // The rows, with the opaque shortcut's weight known at compile time (full:
            // global alpha 1) so that the loop does not ask for it at every vector.
            auto rows_with = [&](auto full) {
                for (int32_t y = 0; y < rows; ++y, s += ss, d += ds) {
                    for (int32_t i = 0; i < whole; i += L) {
                        const typename T::V sv = T::Load(s + i);
                        if constexpr (SplitLanes<T>()) T::PrefetchNextRow(s + ss + i, d + ds + i);
                        if constexpr (HasShortcuts<Op<T>>::value && SplitLanes<T>()) {
                            // One test decides (the compiler branches three ways on the
                            // flags of one vptest): vectors of mixed alphas take the
                            // operation, all-opaque ones the opaque weight, and all-0 ones
                            // are skipped (other alphas that weigh 0 compute to the
                            // target's bytes).
                            if (!T::AlphaMixed(sv)) {
                                if (T::AllAlphaOpaque(sv))  // most of a sprite's inside
                                    T::Store(d + i, op.template Opaque<decltype(full)::value>(sv, T::Load(d + i)));
                                continue;
                            }
                        } else if constexpr (HasShortcuts<Op<T>>::value) {
                            if (T::AllAlphaOpaque(sv)) {  // most of a sprite's inside
                                T::Store(d + i, op.template Opaque<decltype(full)::value>(sv, T::Load(d + i)));
                                continue;
                            }
                            if (T::AllAlphaAtMost(sv, op.zero_alpha)) continue;
                        }
                        T::Store(d + i, op(sv, T::Load(d + i)));
                    }
                    tail(s + whole, d + whole);
                }
            };
            if constexpr (HasShortcuts<Op<T>>::value) {
                if (op.full) return rows_with(std::true_type{});
            }
            rows_with(std::false_type{});
        };
        if (left == 0)
            walk(NoTail{});
        else
            WithTail<T, Op, L - 1>(left, walk, p...);
    }

    // The tail of left (1..kMax) pixels at width U, or at a narrower one that holds it.
    template <class U, template <class> class Op, int32_t kMax, class Walker, class... P>
    static void WithTail(int32_t left, const Walker& walk, P... p) {
        using N = typename U::Narrow;
        if constexpr (!std::is_void_v<N>) {
            if (left <= N::kLanes) return WithTail<N, Op, N::kLanes>(left, walk, p...);
        }
        if constexpr (U::kCountedTail)
            CountedTail<U, Op, LanesOf<N>() + 1, kMax>(left, walk, p...);
        else
            walk(Tail<U, MaskedIo<U>, Op>(MaskedIo<U>{U::PartialMask(left), left}, p...));
    }

    // Picks the tail step built for exactly left = K pixels (K .. kMax).
    template <class U, template <class> class Op, int32_t K, int32_t kMax, class Walker, class... P>
    static void CountedTail(int32_t left, const Walker& walk, P... p) {
        if constexpr (K < kMax) {
            if (left != K) return CountedTail<U, Op, K + 1, kMax>(left, walk, p...);
        }
        walk(Tail<U, CountedIo<U, K>, Op>(CountedIo<U, K>{}, p...));
    }

    static void Add(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows) {
        Run<AddOp>(s, ss, d, ds, n, rows);
    }
    static void CopyOpaque(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows) {
        Run<CopyOpaqueOp>(s, ss, d, ds, n, rows);
    }
    static void CopyOver128(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows) {
        Run<CopyOver128Op>(s, ss, d, ds, n, rows);
    }
    static void BlendConst(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows,
                           uint32_t f) {
        Run<BlendConstOp>(s, ss, d, ds, n, rows, f);
    }
    static void BlendAlpha(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows,
                           uint32_t a) {
        Run<BlendAlphaOp>(s, ss, d, ds, n, rows, a);
    }
    static void AddConst(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows,
                         uint32_t f) {
        Run<AddConstOp>(s, ss, d, ds, n, rows, f);
    }
    static void AddAlpha(const uint32_t* s, int32_t ss, uint32_t* d, int32_t ds, int32_t n, int32_t rows,
                         uint32_t a) {
        Run<AddAlphaOp>(s, ss, d, ds, n, rows, a);
    }
    static void Fill(uint32_t* d, int32_t ds, int32_t n, int32_t rows, uint32_t color) {
        Run<FillOp>(d, ds, d, ds, n, rows, color);
    }
    static void FillBlend(uint32_t* d, int32_t ds, int32_t n, int32_t rows, uint32_t color, uint32_t f) {
        Run<FillBlendOp>(d, ds, d, ds, n, rows, color, f);
    }
    static void FillAdd(uint32_t* d, int32_t ds, int32_t n, int32_t rows, uint32_t word) {
        Run<FillAddOp>(d, ds, d, ds, n, rows, word);
    }

    static constexpr SpanKernels Table(const char* name) {
        return {name,       ScalarCopyRect, Add,      CopyOpaque, CopyOver128, BlendConst,
                BlendAlpha, AddConst,       AddAlpha, Fill,       FillBlend,   FillAdd};
    }
};

}  // namespace

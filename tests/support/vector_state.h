// Whether the upper halves of the vector registers hold state (an AVX routine returned
// without vzeroupper), read from the processor's in-use bits (XGETBV with ECX = 1).
// Legacy SSE code run in that state pays a transition or false-dependency penalty.
#pragma once
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>

namespace vector_state {

// True when the processor reports which state components are in use.
inline bool CanTell() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 27))) return false;  // OSXSAVE
    if (__get_cpuid_max(0, nullptr) < 0xD) return false;
    __cpuid_count(0xD, 1, a, b, c, d);
    return (a & (1u << 2)) != 0;  // XGETBV with ECX = 1
}

__attribute__((target("xsave"))) inline uint64_t InUse() { return _xgetbv(1); }

// The upper 128 bits of ymm0-15 (bit 2) or the upper 256 bits of zmm0-15 (bit 6).
inline bool UpperDirty() { return (InUse() & ((1u << 2) | (1u << 6))) != 0; }

__attribute__((target("avx"))) inline void Clean() { _mm256_zeroupper(); }

}  // namespace vector_state
#endif

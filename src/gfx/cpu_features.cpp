// The processor feature query: run-time detection through the compiler's cpuid
// helpers, so one binary serves machines with and without AVX2 / AVX-512.
#include "gfx/cpu_features.h"

uint32_t QueryCpuFeatures() {
    uint32_t features = 0;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("mmx")) features |= kCpuMmx;
    if (__builtin_cpu_supports("sse2")) features |= kCpuSse2;
    if (__builtin_cpu_supports("avx2")) features |= kCpuAvx2;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) features |= kCpuAvx512;
#endif
    return features;
}

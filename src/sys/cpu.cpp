// The processor query on x86: CPUID function 1 for MMX and SSE2 (an x86-64 processor
// is never a 386 or 486, so the processor-type step of the query always passes), and
// the compiler's checks for AVX2 / AVX-512, which also ask whether the operating
// system saves the wide registers.
#include "sys/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

uint32_t SysCpuFeatures() {
    uint32_t features = 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        if (edx & (1u << 23)) features |= kCpuMmx;
        if (edx & (1u << 26)) features |= kCpuSse2;
    }
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) features |= kCpuAvx2;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl"))
        features |= kCpuAvx512;
#endif
    return features;
}

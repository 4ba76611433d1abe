// The processor query: which instruction-set extensions the running processor (and
// the operating system's saved register state) lets us use. Asked at run time, so
// one binary serves machines with and without AVX2 / AVX-512.
#pragma once
#include <cstdint>

inline constexpr uint32_t kCpuMmx = 1u << 0;     // CPUID function 1, EDX bit 23
inline constexpr uint32_t kCpuSse2 = 1u << 1;    // CPUID function 1, EDX bit 26
inline constexpr uint32_t kCpuAvx2 = 1u << 2;
inline constexpr uint32_t kCpuAvx512 = 1u << 3;  // AVX-512 F, BW and VL together

// The features of the running processor (bit set of kCpu*); 0 off x86.
uint32_t SysCpuFeatures();

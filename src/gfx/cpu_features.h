// The processor features the span routines choose from, asked once. This is the
// OS layer's processor query in spirit; it sits here until the OS layer has one.
#pragma once
#include <cstdint>

inline constexpr uint32_t kCpuMmx = 1u << 0;
inline constexpr uint32_t kCpuSse2 = 1u << 1;
inline constexpr uint32_t kCpuAvx2 = 1u << 2;
inline constexpr uint32_t kCpuAvx512 = 1u << 3;  // AVX-512 F and BW together

// The features of the running processor (bit set of kCpu*).
uint32_t QueryCpuFeatures();

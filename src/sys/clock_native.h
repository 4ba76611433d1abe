// The system's own clock and sleep, under the fake-clock switch of sys/clock.h.
#pragma once
#include <cstdint>

uint64_t SysNativeMilliseconds();  // a monotonic count of milliseconds
void SysNativeSleep(uint32_t ms);   // 0 yields the processor

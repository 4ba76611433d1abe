// The 32-bit millisecond clock (wraps like the platform's) and sleeps.
#pragma once
#include <cstdint>

uint32_t SysMilliseconds();
void SysSleep(uint32_t ms);
// A monotonic microsecond count for measuring short stretches (never the fake clock).
uint64_t SysMicroseconds();
// Timer resolution requests: no-ops here, kept so the call sites stay.
void SysTimerBeginPeriod(uint32_t ms);
void SysTimerEndPeriod(uint32_t ms);
// Test seam: when set, SysMilliseconds and SysSleep use this fake clock.
struct FakeClock { uint32_t now = 0; uint32_t sleeps = 0; uint32_t slept_ms = 0; };
void SysUseFakeClock(FakeClock* clock);

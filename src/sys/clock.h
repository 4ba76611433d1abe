// The 32-bit millisecond clock (wraps like the platform's), sleeps, the fine clock and
// absolute-deadline sleep of the frame loop's wait, and the fake clock used by tests.
#pragma once
#include <cstdint>

uint32_t SysMilliseconds();
void SysSleep(uint32_t ms);
// A monotonic microsecond count for measuring short stretches (never the fake clock).
uint64_t SysMicroseconds();
// Timer resolution requests around the frame loop: they narrow and restore the calling
// thread's timer slack, so deadline sleeps wake close to their deadline.
void SysTimerBeginPeriod(uint32_t ms);
void SysTimerEndPeriod(uint32_t ms);
// The clock SysMilliseconds reads, in nanoseconds: SysMilliseconds() is the low 32 bits
// of SysNanoseconds() / 1000000.
uint64_t SysNanoseconds();
// Sleeps until SysNanoseconds() has reached deadline_ns (at once when it has passed).
void SysSleepUntil(uint64_t deadline_ns);
// One round of a busy wait (a processor hint that the thread spins).
void SysSpinPause();
// Test seam: when set, SysMilliseconds, SysNanoseconds and the sleeps use this fake
// clock; a deadline sleep moves it to the first millisecond at or after the deadline.
struct FakeClock { uint32_t now = 0; uint32_t sleeps = 0; uint32_t slept_ms = 0; };
void SysUseFakeClock(FakeClock* clock);

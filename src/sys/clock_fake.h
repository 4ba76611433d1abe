// The fake clock of tests, shared by both platform clocks (clock_posix.cpp,
// clock_win.cpp): which one is in use, and what a sleep does to it.
#pragma once
#include <cstdint>

#include "sys/clock.h"

// The fake clock SysUseFakeClock set, or null when the real clock runs.
FakeClock* SysActiveFakeClock();
// A sleep of ms on the fake clock: it moves on by ms and counts the sleep.
void FakeClockSleep(FakeClock& fake, uint32_t ms);
// A deadline sleep on the fake clock: it moves to the first millisecond at or after
// deadline_ns; nothing when that has passed.
void FakeClockSleepUntil(FakeClock& fake, uint64_t deadline_ns);

// The clock on QueryPerformanceCounter, sleeps, deadline sleeps (a high-resolution
// waitable timer where the system has one), the system timer period
// (timeBeginPeriod / timeEndPeriod) the frame loop asks for; the fake clock of tests is
// in clock_fake.cpp.
#include <windows.h>
#include <mmsystem.h>

#include "sys/clock.h"
#include "sys/clock_fake.h"

namespace {

uint64_t CounterNs(uint64_t unit) {
    static const unsigned long long frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return f.QuadPart > 0 ? static_cast<unsigned long long>(f.QuadPart) : 1ull;
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const unsigned long long ticks = static_cast<unsigned long long>(now.QuadPart);
    return (ticks / frequency) * unit + (ticks % frequency) * unit / frequency;  // no overflow
}

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// Each thread's own high-resolution timer, made on its first deadline sleep; null where
// the system has none.
struct WaitableTimer {
    HANDLE handle = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    WaitableTimer() = default;
    WaitableTimer(const WaitableTimer&) = delete;
    WaitableTimer& operator=(const WaitableTimer&) = delete;
    ~WaitableTimer() {
        if (handle) CloseHandle(handle);
    }
};

WaitableTimer& ThreadTimer() {
    thread_local WaitableTimer timer;
    return timer;
}

}  // namespace

uint32_t SysMilliseconds() {
    if (FakeClock* fake = SysActiveFakeClock()) return fake->now;
    return static_cast<uint32_t>(CounterNs(1000000000u) / 1000000u);
}

uint64_t SysNanoseconds() {
    if (FakeClock* fake = SysActiveFakeClock()) return static_cast<uint64_t>(fake->now) * 1000000u;
    return CounterNs(1000000000u);
}

uint64_t SysMicroseconds() { return CounterNs(1000000u); }

void SysSleep(uint32_t ms) {
    if (FakeClock* fake = SysActiveFakeClock()) return FakeClockSleep(*fake, ms);
    if (ms == 0) SwitchToThread();
    else Sleep(ms);
}

void SysSleepUntil(uint64_t deadline_ns) {
    if (FakeClock* fake = SysActiveFakeClock()) return FakeClockSleepUntil(*fake, deadline_ns);
    const uint64_t now_ns = SysNanoseconds();
    if (deadline_ns <= now_ns) return;
    // A high-resolution waitable timer wakes within tens of microseconds of its due time.
    if (HANDLE timer = ThreadTimer().handle) {
        LARGE_INTEGER due{};
        due.QuadPart = -static_cast<LONGLONG>((deadline_ns - now_ns) / 100u);  // relative, 100 ns units
        if (due.QuadPart < 0 && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
            WaitForSingleObject(timer, INFINITE);
            return;
        }
    }
    // Without one (before Windows 10 1803): 1 ms sleeps at the 1 ms timer period, each of
    // which may last up to 2 ms, so none starts within 2 ms of the deadline; the caller's
    // spin covers the rest, and the wake is never late for a sleep.
    while (deadline_ns > SysNanoseconds() + 2000000u) Sleep(1);
}

void SysSpinPause() { YieldProcessor(); }

void SysTimerBeginPeriod(uint32_t ms) { timeBeginPeriod(ms); }
void SysTimerEndPeriod(uint32_t ms) { timeEndPeriod(ms); }

// The clock on QueryPerformanceCounter, sleeps, deadline sleeps, the system timer period
// (timeBeginPeriod / timeEndPeriod) the frame loop asks for, and the fake clock of tests.
#include <windows.h>
#include <mmsystem.h>

#include <atomic>

#include "sys/clock.h"

namespace {

struct ClockState {
    std::atomic<FakeClock*> fake{nullptr};
};
ClockState clock_state;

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

void FakeAdvance(FakeClock* fake, uint32_t ms) {
    fake->now += ms;
    fake->sleeps += 1;
    fake->slept_ms += ms;
}

}  // namespace

uint32_t SysMilliseconds() {
    if (FakeClock* fake = clock_state.fake.load(std::memory_order_relaxed)) return fake->now;
    return static_cast<uint32_t>(CounterNs(1000000000u) / 1000000u);
}

uint64_t SysNanoseconds() {
    if (FakeClock* fake = clock_state.fake.load(std::memory_order_relaxed))
        return static_cast<uint64_t>(fake->now) * 1000000u;
    return CounterNs(1000000000u);
}

uint64_t SysMicroseconds() { return CounterNs(1000000u); }

void SysSleep(uint32_t ms) {
    if (FakeClock* fake = clock_state.fake.load(std::memory_order_relaxed)) return FakeAdvance(fake, ms);
    if (ms == 0) SwitchToThread();
    else Sleep(ms);
}

void SysSleepUntil(uint64_t deadline_ns) {
    const uint64_t now_ns = SysNanoseconds();
    if (deadline_ns <= now_ns) return;
    const auto ms = static_cast<uint32_t>((deadline_ns - now_ns + 999999u) / 1000000u);
    if (FakeClock* fake = clock_state.fake.load(std::memory_order_relaxed)) return FakeAdvance(fake, ms);
    Sleep(ms);
}

void SysSpinPause() { YieldProcessor(); }

void SysTimerBeginPeriod(uint32_t ms) { timeBeginPeriod(ms); }
void SysTimerEndPeriod(uint32_t ms) { timeEndPeriod(ms); }

void SysUseFakeClock(FakeClock* clock) { clock_state.fake.store(clock, std::memory_order_relaxed); }

// The 32-bit millisecond clock on CLOCK_MONOTONIC (it wraps after about 49.7 days,
// like the platform clock it replaces), sleeps, and the fake clock used by tests.
#include "sys/clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <sched.h>

namespace {

struct ClockState {
    std::atomic<FakeClock*> fake{nullptr};
};
ClockState clock_state;

}  // namespace

uint32_t SysMilliseconds() {
    if (FakeClock* fake = clock_state.fake.load(std::memory_order_relaxed)) return fake->now;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);  // keeps the low 32 bits: callers subtract with wrap-around
}

uint64_t SysMicroseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void SysSleep(uint32_t ms) {
    if (FakeClock* fake = clock_state.fake.load(std::memory_order_relaxed)) {
        fake->now += ms;
        fake->sleeps += 1;
        fake->slept_ms += ms;
        return;
    }
    if (ms == 0) {
        sched_yield();
        return;
    }
    timespec want{static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
    timespec left{};
    while (nanosleep(&want, &left) != 0 && errno == EINTR) want = left;
}

// The frame loop asks for 1 ms resolution around its run; nanosleep already has it.
void SysTimerBeginPeriod(uint32_t) {}
void SysTimerEndPeriod(uint32_t) {}

void SysUseFakeClock(FakeClock* clock) { clock_state.fake.store(clock, std::memory_order_relaxed); }

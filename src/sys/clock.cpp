// The 32-bit millisecond clock (it wraps after about 49.7 days, like the platform clock
// it replaces) and sleeps on the system's clock, or on the fake clock used by tests.
#include "sys/clock.h"

#include <atomic>

#include "sys/clock_native.h"

namespace {

struct ClockState {
    std::atomic<FakeClock*> fake{nullptr};
};
ClockState clock_state;

}  // namespace

uint32_t SysMilliseconds() {
    if (FakeClock* fake = clock_state.fake.load(std::memory_order_relaxed)) return fake->now;
    return static_cast<uint32_t>(SysNativeMilliseconds());  // the low 32 bits: callers subtract with wrap-around
}

void SysSleep(uint32_t ms) {
    if (FakeClock* fake = clock_state.fake.load(std::memory_order_relaxed)) {
        fake->now += ms;
        fake->sleeps += 1;
        fake->slept_ms += ms;
        return;
    }
    SysNativeSleep(ms);
}

void SysUseFakeClock(FakeClock* clock) { clock_state.fake.store(clock, std::memory_order_relaxed); }

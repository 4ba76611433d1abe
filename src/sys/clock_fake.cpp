// The fake clock of tests: one switch and one way of sleeping on it, for every platform.
#include "sys/clock_fake.h"

#include <atomic>

namespace {

std::atomic<FakeClock*> fake_clock{nullptr};

}  // namespace

FakeClock* SysActiveFakeClock() { return fake_clock.load(std::memory_order_relaxed); }

void SysUseFakeClock(FakeClock* clock) { fake_clock.store(clock, std::memory_order_relaxed); }

void FakeClockSleep(FakeClock& fake, uint32_t ms) {
    fake.now += ms;
    fake.sleeps += 1;
    fake.slept_ms += ms;
}

void FakeClockSleepUntil(FakeClock& fake, uint64_t deadline_ns) {
    const uint64_t now_ns = static_cast<uint64_t>(fake.now) * 1000000u;
    if (deadline_ns <= now_ns) return;
    FakeClockSleep(fake, static_cast<uint32_t>((deadline_ns - now_ns + 999999u) / 1000000u));
}

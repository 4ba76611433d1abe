// The millisecond clock: differences survive the 32-bit wrap, the fake clock records
// sleeps, and the real clock moves forward by at least the time slept.
#include <gtest/gtest.h>

#include "sys/clock.h"

namespace {

TEST(SysClock, FakeClockWrapsAndCountsSleeps) {
    FakeClock fake;
    fake.now = 0xFFFFFFF0u;
    SysUseFakeClock(&fake);
    const uint32_t start = SysMilliseconds();
    SysSleep(1);
    SysSleep(0x1F);
    const uint32_t now = SysMilliseconds();
    SysUseFakeClock(nullptr);
    EXPECT_EQ(now, 0x10u);
    EXPECT_EQ(now - start, 0x20u) << "the elapsed time is taken modulo 2^32";
    EXPECT_EQ(fake.sleeps, 2u);
    EXPECT_EQ(fake.slept_ms, 0x20u);
}

TEST(SysClock, RealClockAdvancesAtLeastBySleeps) {
    const uint32_t start = SysMilliseconds();
    SysSleep(5);
    const uint32_t elapsed = SysMilliseconds() - start;
    EXPECT_GE(elapsed, 5u);
    EXPECT_LT(elapsed, 0x80000000u) << "the clock went backwards";
    SysTimerBeginPeriod(1);  // no effect, kept for the call sites
    SysTimerEndPeriod(1);
}

}  // namespace

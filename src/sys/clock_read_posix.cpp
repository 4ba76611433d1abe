// Reading the clock on CLOCK_MONOTONIC, on POSIX systems and in a browser page alike;
// the sleeps are the platform's own (clock_posix.cpp, clock_web.cpp). The tests' fake
// clock (clock_fake.cpp) answers instead while one is active.
#include <ctime>

#include "sys/clock.h"
#include "sys/clock_fake.h"

namespace {

uint64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace

uint32_t SysMilliseconds() {
    if (FakeClock* fake = SysActiveFakeClock()) return fake->now;
    return static_cast<uint32_t>(MonotonicNs() / 1000000u);  // low 32 bits: callers subtract with wrap-around
}

uint64_t SysNanoseconds() {
    if (FakeClock* fake = SysActiveFakeClock()) return static_cast<uint64_t>(fake->now) * 1000000u;
    return MonotonicNs();
}

uint64_t SysMicroseconds() { return MonotonicNs() / 1000u; }

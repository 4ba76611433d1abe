// The clock on CLOCK_MONOTONIC and sleeps with nanosleep.
#include <sched.h>

#include <cerrno>
#include <ctime>

#include "sys/clock.h"
#include "sys/clock_native.h"

uint64_t SysNativeMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void SysNativeSleep(uint32_t ms) {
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

// Sleeps and absolute-deadline sleeps with a narrow timer slack for the frame loop; the
// clock itself (32-bit milliseconds on CLOCK_MONOTONIC, wrapping after about 49.7 days
// like the platform clock it replaces) is read in clock_read_posix.cpp, beside the fake
// clock of tests (clock_fake.cpp).
#include "sys/clock.h"

#include <sys/prctl.h>

#include <cerrno>
#include <ctime>
#include <sched.h>

#include "sys/clock_fake.h"

namespace {

// Timer slack while the frame loop runs: a deadline sleep may wake this much late.
constexpr unsigned long kFrameTimerSlackNs = 1000;

struct ClockState {
    long saved_slack = -1;  // the slack before SysTimerBeginPeriod, -1 when not narrowed
};
ClockState clock_state;

}  // namespace

void SysSleep(uint32_t ms) {
    if (FakeClock* fake = SysActiveFakeClock()) return FakeClockSleep(*fake, ms);
    if (ms == 0) {
        sched_yield();
        return;
    }
    timespec want{static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
    timespec left{};
    while (nanosleep(&want, &left) != 0 && errno == EINTR) want = left;
}

void SysSleepUntil(uint64_t deadline_ns) {
    if (FakeClock* fake = SysActiveFakeClock()) return FakeClockSleepUntil(*fake, deadline_ns);
    timespec until{static_cast<time_t>(deadline_ns / 1000000000u), static_cast<long>(deadline_ns % 1000000000u)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

void SysSpinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void SysTimerBeginPeriod(uint32_t) {
    if (clock_state.saved_slack >= 0) return;
    const int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    if (slack < 0) return;
    clock_state.saved_slack = slack;
    prctl(PR_SET_TIMERSLACK, kFrameTimerSlackNs, 0, 0, 0);
}

void SysTimerEndPeriod(uint32_t) {
    if (clock_state.saved_slack < 0) return;
    // 0 would mean "the default", which is what a slack of 0 read back stands for too.
    prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(clock_state.saved_slack), 0, 0, 0);
    clock_state.saved_slack = -1;
}

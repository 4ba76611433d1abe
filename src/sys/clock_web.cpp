// The clock in a browser page: read as on POSIX (clock_read_posix.cpp); sleeps that
// hand the page back to the browser (emscripten_sleep, which needs the program built with
// ASYNCIFY) instead of blocking it. There is no spin: a busy wait would keep the page
// from drawing and from delivering input, so the frame wait's last stretch is a sleep
// too, and the timer slack requests do nothing.
#include "sys/clock.h"

#include <emscripten.h>

#include "sys/clock_fake.h"

void SysSleep(uint32_t ms) {
    if (FakeClock* fake = SysActiveFakeClock()) return FakeClockSleep(*fake, ms);
    emscripten_sleep(ms);  // 0 too: the page gets its turn
}

void SysSleepUntil(uint64_t deadline_ns) {
    if (FakeClock* fake = SysActiveFakeClock()) return FakeClockSleepUntil(*fake, deadline_ns);
    const uint64_t now = SysNanoseconds();
    if (now >= deadline_ns) return;
    // Whole milliseconds, rounded up: the browser's timers wake late, never early.
    emscripten_sleep(static_cast<unsigned>((deadline_ns - now + 999999u) / 1000000u));
}

// Deliberate: docs/deliberate-behaviours.md#web-no-spin
void SysSpinPause() { emscripten_sleep(0); }

void SysTimerBeginPeriod(uint32_t) {}
void SysTimerEndPeriod(uint32_t) {}

// The frame loop's wait for the end of the period.
#include "core/frame_timing.h"

#include "sys/clock.h"

void (*busy_wait_tick)() = nullptr;

FrameWait WaitForPeriod(uint32_t last, int32_t period_ms) {
    const int64_t period = period_ms;
    uint32_t now = SysMilliseconds();
    uint32_t elapsed = now - last;  // unsigned: correct across the clock's wrap
    while (static_cast<int64_t>(elapsed) < period) {
        if (static_cast<int64_t>(elapsed) < period - 2) {
            SysSleep(1);
        } else if (busy_wait_tick) {
            busy_wait_tick();
        }
        now = SysMilliseconds();
        elapsed = now - last;
    }
    return {now, elapsed};
}

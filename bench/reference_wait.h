// The frame-wait peer of the loop benchmarks: the same period on the same millisecond
// clock, a deadline sleep to 200 us before the period ends and a spin over those 200 us,
// whatever the wake-up latency.
#pragma once

#include <cstdint>

#include "base/frame_timing.h"
#include "sys/clock.h"

inline FrameWait ReferenceWait(uint32_t last, int32_t period_ms) {
    constexpr uint64_t kSpinNs = 200000;
    for (;;) {
        const uint64_t now_ns = SysNanoseconds();
        const auto now = static_cast<uint32_t>(now_ns / 1000000u);
        const uint32_t elapsed = now - last;
        if (static_cast<int64_t>(elapsed) >= period_ms) return {now, elapsed};
        const uint64_t deadline_ns = (now_ns / 1000000u + static_cast<uint64_t>(period_ms - elapsed)) * 1000000u;
        if (deadline_ns - now_ns > kSpinNs)
            SysSleepUntil(deadline_ns - kSpinNs);
        else
            SysSpinPause();
    }
}

// The frame loop's wait for the end of the period: a deadline sleep, then a short spin.
#include "base/frame_timing.h"

#include <algorithm>

#include "sys/clock.h"

void (*busy_wait_tick)() = nullptr;

namespace {

constexpr uint64_t kNsPerMs = 1000000u;
constexpr uint64_t kMinMarginNs = 30000;
constexpr uint64_t kMaxMarginNs = 2000000;
constexpr uint64_t kMarginSlackNs = 20000;

WakeLatency frame_loop_wake;

// The latency most recent wake-ups stayed within: the largest once the slowest eighth
// is set aside, so that one wake-up delayed by a busy machine does not make every
// following frame spin.
uint64_t MarginFromSamples(const WakeLatency& wake) {
    uint32_t sorted[WakeLatency::kSamples];
    std::copy(wake.late_ns, wake.late_ns + wake.count, sorted);
    const int keep = wake.count - wake.count / 8 - 1;
    std::nth_element(sorted, sorted + keep, sorted + wake.count);
    const uint64_t late = sorted[keep];
    return std::clamp(late + late / 4 + kMarginSlackNs, kMinMarginNs, kMaxMarginNs);
}

}  // namespace

void RecordWakeLatency(WakeLatency& wake, uint64_t late_ns) {
    wake.late_ns[wake.next] = static_cast<uint32_t>(std::min<uint64_t>(late_ns, UINT32_MAX));
    wake.next = (wake.next + 1) % WakeLatency::kSamples;
    wake.count = std::min(wake.count + 1, WakeLatency::kSamples);
    wake.margin_ns = MarginFromSamples(wake);
}

FrameWait WaitForPeriod(uint32_t last, int32_t period_ms, WakeLatency& wake) {
    const int64_t period = period_ms;
    for (;;) {
        const uint64_t now_ns = SysNanoseconds();
        const auto now = static_cast<uint32_t>(now_ns / kNsPerMs);
        const uint32_t elapsed = now - last;  // unsigned: correct across the clock's wrap
        if (static_cast<int64_t>(elapsed) >= period) return {now, elapsed};
        // The period ends when the millisecond clock turns to last + period.
        const uint64_t deadline_ns = (now_ns / kNsPerMs + static_cast<uint64_t>(period - elapsed)) * kNsPerMs;
        const uint64_t margin = SpinMarginNs(wake);
        if (deadline_ns - now_ns > margin) {
            const uint64_t wake_at = deadline_ns - margin;
            SysSleepUntil(wake_at);
            const uint64_t woke = SysNanoseconds();
            RecordWakeLatency(wake, woke > wake_at ? woke - wake_at : 0);
        } else if (busy_wait_tick) {
            busy_wait_tick();
        } else {
            SysSpinPause();
        }
    }
}

FrameWait WaitForPeriod(uint32_t last, int32_t period_ms) { return WaitForPeriod(last, period_ms, frame_loop_wake); }

// The frame loop's wait: the period measured from the previous frame's start on the
// millisecond clock; the thread sleeps until a short margin before the period ends and
// spins only that margin, which is sized from the wake-up latency it measures.
#pragma once
#include <cstdint>

struct FrameWait {
    uint32_t now;      // clock value when the period had passed
    uint32_t elapsed;  // now - last, in milliseconds
};

// How late recent deadline sleeps woke, and the spin margin taken from that (worked
// out once per sample recorded, not on every pass of the wait).
struct WakeLatency {
    static constexpr int kSamples = 32;
    static constexpr uint64_t kInitialMarginNs = 200000;
    uint32_t late_ns[kSamples] = {};
    int count = 0;  // samples recorded so far, at most kSamples
    int next = 0;   // where the next sample goes
    uint64_t margin_ns = kInitialMarginNs;
};
// Records a sample and works out the margin from the samples kept.
void RecordWakeLatency(WakeLatency& wake, uint64_t late_ns);
// 1.25 x the latency seven eighths of the recent wake-ups stayed within, + 20 us, kept
// within 30 us .. 2 ms; 200 us before any sample.
inline uint64_t SpinMarginNs(const WakeLatency& wake) { return wake.margin_ns; }

// Waits until the clock reads last + period_ms or later (at once when it already does).
FrameWait WaitForPeriod(uint32_t last, int32_t period_ms, WakeLatency& wake);
// The same with the frame loop's own latency record.
FrameWait WaitForPeriod(uint32_t last, int32_t period_ms);

// Test seam: called on every round of the busy wait (a fake clock advances there).
extern void (*busy_wait_tick)();

// The frame loop's wait: 1 ms sleeps while more than 2 ms of the period remain,
// then a busy wait, the period measured from the previous frame's start.
#pragma once
#include <cstdint>

struct FrameWait {
    uint32_t now;      // clock value when the period had passed
    uint32_t elapsed;  // now - last, in milliseconds
};

FrameWait WaitForPeriod(uint32_t last, int32_t period_ms);

// Test seam: called on every round of the busy wait (a fake clock advances there).
extern void (*busy_wait_tick)();

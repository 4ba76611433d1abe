// Gathers one mouse's evdev events up to each synchronisation event into one raw report:
// summed relative motion, the press and release flags of buttons 1 to 5 and the wheel
// (internal to src/sys; Linux event codes).
#pragma once
#include <cstdint>
#include <vector>

#include "sys/raw_mouse.h"

struct RawEventBatch {
    uintptr_t device = 0;
    int32_t dx = 0, dy = 0;
    uint16_t button_flags = 0;
    int32_t wheel = 0;
    bool pending = false;
};

// Takes one event (type, code, value as the kernel reports them); a synchronisation
// report that closes a non-empty batch appends the report to out.
void RawBatchTake(RawEventBatch& batch, uint16_t type, uint16_t code, int32_t value, std::vector<RawMouseReport>& out);
// Forgets what the batch gathered (events were dropped before its end).
void RawBatchClear(RawEventBatch& batch);

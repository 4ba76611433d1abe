// One mouse's evdev events up to each synchronisation event become one raw report:
// relative X, Y and the wheel summed (saturating), button changes as press and release
// flags of buttons 1 to 5; auto-repeat and other events are not changes of a mouse.
#include "sys/raw_mouse_batch.h"

#include <linux/input-event-codes.h>

#include <algorithm>

namespace {

// Press and release flags of a button code, 0 for buttons without one.
uint16_t ButtonFlag(unsigned code, bool down) {
    switch (code) {
    case BTN_LEFT: return down ? kRawButton1Down : kRawButton1Up;
    case BTN_RIGHT: return down ? kRawButton2Down : kRawButton2Up;
    case BTN_MIDDLE: return down ? kRawButton3Down : kRawButton3Up;
    case BTN_SIDE: case BTN_BACK: return down ? kRawButton4Down : kRawButton4Up;
    case BTN_EXTRA: case BTN_FORWARD: return down ? kRawButton5Down : kRawButton5Up;
    default: return 0;
    }
}

void Add(int32_t& sum, int32_t v) {
    sum = static_cast<int32_t>(std::clamp<int64_t>(int64_t{sum} + v, INT32_MIN, INT32_MAX));
}

}  // namespace

void RawBatchClear(RawEventBatch& b) {
    b.dx = b.dy = 0;
    b.button_flags = 0;
    b.wheel = 0;
    b.pending = false;
}

void RawBatchTake(RawEventBatch& b, uint16_t type, uint16_t code, int32_t value, std::vector<RawMouseReport>& out) {
    if (type == EV_SYN && code == SYN_REPORT) {
        if (b.pending) {
            RawMouseReport r;
            r.device = b.device;
            r.last_x = b.dx;
            r.last_y = b.dy;
            r.button_flags = b.button_flags;
            if (b.wheel != 0) {
                r.button_flags |= kRawWheel;
                r.button_data = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(int64_t{b.wheel} * 120, int64_t{-32768}, int64_t{32767})));
            }
            out.push_back(r);
        }
        RawBatchClear(b);
    } else if (type == EV_REL) {
        if (code == REL_X) Add(b.dx, value);
        else if (code == REL_Y) Add(b.dy, value);
        else if (code == REL_WHEEL) Add(b.wheel, value);
        else return;
        b.pending = true;
    } else if (type == EV_KEY && value != 2) {  // 2: auto-repeat, not a change
        const uint16_t flag = ButtonFlag(code, value != 0);
        if (flag == 0) return;
        b.button_flags |= flag;
        b.pending = true;
    }
}

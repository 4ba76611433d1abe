// Device events to raw reports: one report per synchronisation event, summed motion,
// button flags of buttons 1 to 5, the wheel, and what is not a change of a mouse.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include "sys/raw_mouse_batch.h"

namespace {

struct Ev {
    uint16_t type, code;
    int32_t value;
};

std::vector<RawMouseReport> Feed(std::initializer_list<Ev> events) {
    RawEventBatch batch;
    batch.device = 7;
    std::vector<RawMouseReport> out;
    for (const Ev& e : events) RawBatchTake(batch, e.type, e.code, e.value, out);
    return out;
}

TEST(InputRawBatch, EachSynchronisedBatchIsOneReport) {
    const auto r = Feed({{EV_REL, REL_X, 3}, {EV_REL, REL_X, 4}, {EV_REL, REL_Y, -2}, {EV_SYN, SYN_REPORT, 0},
                         {EV_SYN, SYN_REPORT, 0},  // nothing gathered: no report
                         {EV_KEY, BTN_LEFT, 1}, {EV_MSC, MSC_SCAN, 90001}, {EV_SYN, SYN_REPORT, 0}});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].device, 7u);
    EXPECT_EQ(r[0].last_x, 7);
    EXPECT_EQ(r[0].last_y, -2);
    EXPECT_EQ(r[0].button_flags, 0);
    EXPECT_EQ(r[1].last_x, 0);
    EXPECT_EQ(r[1].button_flags, kRawButton1Down);
}

TEST(InputRawBatch, ButtonsAndTheWheelBecomeFlags) {
    const struct {
        uint16_t code;
        int32_t value;
        uint16_t flag;
    } cases[] = {
        {BTN_LEFT, 0, kRawButton1Up},     {BTN_RIGHT, 1, kRawButton2Down}, {BTN_RIGHT, 0, kRawButton2Up},
        {BTN_MIDDLE, 1, kRawButton3Down}, {BTN_SIDE, 1, kRawButton4Down},  {BTN_BACK, 0, kRawButton4Up},
        {BTN_EXTRA, 1, kRawButton5Down},  {BTN_FORWARD, 0, kRawButton5Up},
    };
    for (const auto& c : cases) {
        const auto r = Feed({{EV_KEY, c.code, c.value}, {EV_SYN, SYN_REPORT, 0}});
        ASSERT_EQ(r.size(), 1u) << c.code;
        EXPECT_EQ(r[0].button_flags, c.flag) << c.code;
    }
    // Auto-repeat and keys that are not mouse buttons change nothing.
    EXPECT_TRUE(Feed({{EV_KEY, BTN_LEFT, 2}, {EV_KEY, KEY_A, 1}, {EV_REL, REL_HWHEEL, 1}, {EV_SYN, SYN_REPORT, 0}}).empty());
    const auto w = Feed({{EV_REL, REL_WHEEL, -2}, {EV_SYN, SYN_REPORT, 0}});
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].button_flags, kRawWheel);
    EXPECT_EQ(static_cast<int16_t>(w[0].button_data), -240);
}

TEST(InputRawBatch, MotionSumsSaturateAndAClearedBatchReportsNothing) {
    const auto r = Feed({{EV_REL, REL_X, INT32_MAX}, {EV_REL, REL_X, INT32_MAX}, {EV_SYN, SYN_REPORT, 0}});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].last_x, INT32_MAX);
    RawEventBatch batch;
    std::vector<RawMouseReport> out;
    RawBatchTake(batch, EV_REL, REL_X, 5, out);
    RawBatchClear(batch);  // events were dropped before the batch ended
    RawBatchTake(batch, EV_SYN, SYN_REPORT, 0, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace

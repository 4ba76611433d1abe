// Raw mice with injected reports: start-up over a stand-in device list, the mice's own
// input codes and events, clamping, buttons 1 to 5, unknown devices and the failure paths.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>

#include "input_test_support.h"
#include "input/raw_mouse.h"
#include "sys/raw_mouse.h"

using inputtest::module;

namespace {

// Drives raw mouse input from start-up to the module's event list without hardware. The fixture
// installs a list of made-up devices, Start runs the start-up order, and Report posts a report and
// pumps the queue, so a test can check the input tables and recorded events right after it. Each
// mouse has a block of 20 codes, the first at 524, with its position in the first two and its
// motion state at offset 14. The tables, raw_mouse, host and module are globals shared between
// tests, so SetUp rebuilds them.
constexpr uintptr_t kMouseA = 0x1001, kMouseB = 0x1002, kKeyboard = 0x2001;

// Reduces the recorded events to their types, so one comparison checks both their number and their
// order.
std::vector<int32_t> Types() {
    std::vector<int32_t> t;
    for (const ProgEvent& e : module.events) t.push_back(e.type);
    return t;
}

class InputRawMouseTest : public ::testing::Test {
protected:
    // The keyboard sits between the two mice on purpose: a mouse's number must come from counting
    // mice, not from its place in the list.
    void SetUp() override {
        inputtest::ResetAll(640, 480);
        ResetRawMouse();
        devices.devices = {{kMouseA, kRawTypeMouse}, {kKeyboard, kRawTypeKeyboard}, {kMouseB, kRawTypeMouse}};
        SysUseRawMouseDouble(&devices);
    }
    // The layer was given a pointer to the fixture's own member, so it must let go of it before
    // the fixture is destroyed.
    void TearDown() override {
        ResetRawMouse();
        SysUseRawMouseDouble(nullptr);
        SysClearMessages();
    }
    // As start-up does: positions reset, then raw mouse input started.
    void Start() {
        // Puts the positions at -1, which is why a first movement of 5 ends at 4 in the tests
        // below.
        ResetRawMousePositions();
        host.raw_mouse_available = StartRawMouse() ? 1 : 0;
        ASSERT_TRUE(host.raw_mouse_available);
        // Drops whatever start-up recorded, so that events[0] is the first event of the test's own
        // reports.
        module.events.clear();
    }
    void Report(uintptr_t device, int32_t dx, int32_t dy, uint16_t flags = 0) {
        RawMouseReport r;
        r.device = device;
        r.last_x = dx;
        r.last_y = dy;
        r.button_flags = flags;
        SysPostRawMouseReport(r);
        // The report only reaches the window procedure here; without the pump it would still be
        // queued when the test looks.
        inputtest::Pump();
    }
    RawMouseDouble devices;
};

TEST_F(InputRawMouseTest, StartUpFindsTheMiceInListOrderAndResetsTheirSlots) {
    input_state[RawMouseBase(8)] = 7;  // mice 8 and 9 are not reset
    Start();
    EXPECT_EQ(raw_mouse.raw_mouse_count, 2);
    EXPECT_EQ(raw_mouse.raw_mice[0], kMouseA);
    EXPECT_EQ(raw_mouse.raw_mice[1], kMouseB);
    EXPECT_EQ(devices.registrations, 1);
    EXPECT_EQ(inputtest::LogLines(),
              (std::vector<std::string>{"* Raw Input Register device successful.\n", "-2 mice devices found.\n"}));
    for (int m = 0; m < 8; ++m) {
        EXPECT_EQ(input_state[RawMouseBase(m)], -1);
        EXPECT_EQ(input_state[RawMouseBase(m) + 1], -1);
        EXPECT_FLOAT_EQ(input_value[RawMouseBase(m)], -1.0f);
        EXPECT_EQ(input_state[RawMouseBase(m) + 14], 0);
    }
    EXPECT_EQ(input_state[RawMouseBase(8)], 7);
    // A second start keeps what the first found.
    EXPECT_TRUE(StartRawMouse());
    // Still one: the repeated start succeeds without registering again.
    EXPECT_EQ(devices.registrations, 1);
}

TEST_F(InputRawMouseTest, SecondMouseMovesOnlyItsOwnCodes) {
    Start();
    int32_t before_state[kInputCodes];
    float before_value[kInputCodes];
    // The copy is taken after Start, because start-up itself writes -1 into the position slots.
    std::copy(std::begin(input_state), std::end(input_state), before_state);
    std::copy(std::begin(input_value), std::end(input_value), before_value);
    Report(kMouseB, 5, 7);
    ASSERT_EQ(module.events.size(), 1u);
    EXPECT_EQ(module.events[0].type, 2);
    EXPECT_EQ(module.events[0].param, 1);
    EXPECT_EQ(module.events[0].x, 4);  // from the start-up position -1
    EXPECT_EQ(module.events[0].y, 6);
    for (int code = 0; code < kInputCodes; ++code) {
        // Mouse 1 begins at 524 + 20 = 544: x is 544, y is 545 and the motion state is 544 + 14 =
        // 558. No other code may change.
        if (code == 544 || code == 545 || code == 558) continue;
        EXPECT_EQ(input_state[code], before_state[code]) << "code " << code;
        EXPECT_FLOAT_EQ(input_value[code], before_value[code]) << "code " << code;
    }
    EXPECT_EQ(input_state[544], 4);
    EXPECT_EQ(input_state[545], 6);
    EXPECT_FLOAT_EQ(input_value[544], 4.0f);
    EXPECT_EQ(input_state[558], 3);
    EXPECT_EQ(ReadKey(558), 3);  // motion: bit 0 read and cleared
    EXPECT_EQ(ReadKey(558), 2);
}

TEST_F(InputRawMouseTest, PositionsClampToZeroAndToTheModeSizeInclusive) {
    Start();
    // From -1, both sums are negative (-100001 and -6) and are held at 0.
    Report(kMouseA, -100000, -5);
    EXPECT_EQ(input_state[524], 0);
    EXPECT_EQ(input_state[525], 0);
    EXPECT_FLOAT_EQ(input_value[524], 0.0f);
    Report(kMouseA, 639, 479);
    EXPECT_EQ(input_state[524], 639);
    Report(kMouseA, 1, 1);
    EXPECT_EQ(input_state[524], 640);  // one more than the last column
    EXPECT_EQ(input_state[525], 480);
    // Adding INT32_MAX to 640 does not fit in 32 bits; a wrapped sum would be negative and end at
    // 0 instead of 640.
    Report(kMouseA, INT32_MAX, INT32_MAX);  // no wrap-around on the way
    EXPECT_EQ(input_state[524], 640);
    EXPECT_FLOAT_EQ(input_value[524], 640.0f);
    EXPECT_FLOAT_EQ(input_value[525], 480.0f);
    EXPECT_EQ(module.events.back().x, 640);
    EXPECT_EQ(module.events.back().y, 480);
}

TEST_F(InputRawMouseTest, ButtonsUseTheShiftedStateAndTheSystemCodeInEvents) {
    Start();
    // Moves the pointer from -1, -1 to 9, 19, the position the button events must carry.
    Report(kMouseA, 10, 20);
    module.events.clear();
    Report(kMouseA, 0, 0, kRawButton4Down);
    // The state slot is shifted by 20 for each mouse number plus one, so mouse 0 uses 513 + 20 =
    // 533. Events keep the unshifted 0x201 and name the mouse in param.
    EXPECT_EQ(input_state[533], 3);  // 0x201 + 20
    EXPECT_EQ(input_state[0x201], 0);
    // A press gives a 7 and then a 3, after the movement event that leads the report.
    ASSERT_EQ(Types(), (std::vector<int32_t>{2, 7, 3}));
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(module.events[i].code, 0x201);
        EXPECT_EQ(module.events[i].param, 0);
        EXPECT_EQ(module.events[i].x, 9);
        EXPECT_EQ(module.events[i].y, 19);
    }
    module.events.clear();
    Report(kMouseA, 0, 0, kRawButton4Up);
    EXPECT_EQ(input_state[533], 0);
    ASSERT_EQ(Types(), (std::vector<int32_t>{2, 6}));
    EXPECT_EQ(module.events[1].code, 0x201);
}

TEST_F(InputRawMouseTest, OneReportWithSeveralFlagsPressesInOrderThenReleases) {
    Start();
    // Button 2's release comes last although its number is below 5: presses are handled before
    // releases. The wheel flag adds no event.
    Report(kMouseB, 0, 0, kRawButton1Down | kRawButton5Down | kRawButton2Up | kRawWheel);
    ASSERT_EQ(Types(), (std::vector<int32_t>{2, 7, 3, 7, 3, 6}));
    EXPECT_EQ(module.events[1].code, 0x1FE);
    EXPECT_EQ(module.events[3].code, 0x202);
    EXPECT_EQ(module.events[5].code, 0x1FF);
    // This is mouse 1, so its shift is 20 * (1 + 1) = 40.
    EXPECT_EQ(input_state[0x1FE + 40], 3);
    EXPECT_EQ(input_state[0x202 + 40], 3);
}

TEST_F(InputRawMouseTest, AButtonOnlyReportStillMovesAndSetsMotion) {
    Start();
    Report(kMouseA, 3, 4);
    // Cleared by hand, so the 3 expected at the end can only come from the button report.
    input_state[538] = 0;
    module.events.clear();
    Report(kMouseA, 0, 0, kRawButton1Down);
    ASSERT_FALSE(module.events.empty());
    EXPECT_EQ(module.events[0].type, 2);
    EXPECT_EQ(module.events[0].x, 2);
    EXPECT_EQ(module.events[0].y, 3);
    EXPECT_EQ(input_state[538], 3);
}

TEST_F(InputRawMouseTest, UnknownDevicesStaleHandlesAndTheModuleFlagAreIgnored) {
    Start();
    const int32_t x = input_state[524];
    Report(kKeyboard, 5, 5);  // listed, but not a mouse
    Report(0x9999, 5, 5);     // plugged in after start-up
    EXPECT_TRUE(module.events.empty());
    EXPECT_EQ(input_state[524], x);
    EXPECT_FALSE(HandleRawInput(0));
    EXPECT_FALSE(HandleRawInput(1 << 30));  // never posted
    // Without the module's raw_mouse flag the window procedure does not read reports.
    module.record.params.raw_mouse = 0;
    // Mouse A is a known device, so only the cleared flag can keep this report out.
    Report(kMouseA, 5, 5);
    EXPECT_TRUE(module.events.empty());
}

TEST_F(InputRawMouseTest, OnlyTheFirstTenListEntriesAreExamined) {
    devices.devices.clear();
    devices.devices.push_back({0, kRawTypeMouse});  // a null handle is skipped
    // With the null entry the list has twelve items. The first ten are the null and 0x101 to
    // 0x109, which leaves nine mice; 0x10A and 0x10B are never reached.
    for (uintptr_t i = 1; i <= 11; ++i) devices.devices.push_back({0x100 + i, kRawTypeMouse});
    Start();
    EXPECT_EQ(raw_mouse.raw_mouse_count, 9);
    EXPECT_EQ(raw_mouse.raw_mice[0], 0x101u);
    EXPECT_EQ(raw_mouse.raw_mice[8], 0x109u);
    Report(0x109, 1, 1);
    ASSERT_EQ(module.events.size(), 1u);
    EXPECT_EQ(module.events[0].param, 8);
    EXPECT_EQ(input_state[RawMouseBase(8)], 1);  // mouse 8 was not reset: it starts at 0
}

TEST_F(InputRawMouseTest, FailurePathsLeaveNothingSetUp) {
    struct Case {
        const char* what;
        bool no_platform, list_fails, register_fails;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"no raw input on this platform", true, false, false, {}},
        {"no device list", false, true, false, {}},
        {"registration refused", false, false, true, {"RegisterRawInputDevices_f failed: 0x00000005\n"}},
    };
    for (const Case& c : cases) {
        // Each case needs both resets: the first restarts the log window, the second forgets an
        // earlier start, which StartRawMouse would otherwise keep.
        inputtest::ResetAll();
        ResetRawMouse();
        devices.no_platform = c.no_platform;
        devices.list_fails = c.list_fails;
        devices.register_fails = c.register_fails;
        // Set in each case, but it shows only in the refused registration, printed as eight hex
        // digits.
        devices.register_error = 5;
        EXPECT_FALSE(StartRawMouse()) << c.what;
        EXPECT_EQ(inputtest::LogLines(), c.log) << c.what;
        EXPECT_EQ(window_hooks.raw_input, nullptr) << c.what;
        // A refused registration is checked only by its result, its log line and the missing hook.
        if (!c.register_fails) {
            EXPECT_FALSE(raw_mouse.entry_points) << c.what;
            EXPECT_EQ(raw_mouse.raw_mouse_count, 0) << c.what;
        }
    }
}

TEST_F(InputRawMouseTest, WithoutReadableDevicesTheRealLayerFailsQuietly) {
    SysUseRawMouseDouble(nullptr);
    // The result depends on the machine, so the directory is probed first to choose which
    // expectations apply.
    DIR* dir = opendir("/dev/input");
    if (dir) closedir(dir);
    const bool started = StartRawMouse();
    if (!dir) {
        EXPECT_FALSE(started);
        EXPECT_TRUE(inputtest::LogLines().empty());
        EXPECT_FALSE(raw_mouse.entry_points);
    } else if (started) {
        ASSERT_EQ(inputtest::LogLines().size(), 2u);
        EXPECT_EQ(inputtest::LogLines()[0], "* Raw Input Register device successful.\n");
    } else {
        EXPECT_TRUE(inputtest::LogLines().empty());  // no readable mouse: still silent
    }
    // TearDown does not close the real layer, so it is done here.
    SysRawInputClose();
}

}  // namespace

// The window procedure driven with messages: key states and events, Alt chords, the
// pointer scaling, buttons and the wheel, activation, the console keys and history.
#include <gtest/gtest.h>

#include <cstring>

#include "base/config.h"
#include "base/host.h"
#include "input/input.h"
#include "input/window_proc.h"
#include "sys/messages.h"
#include "sys/window.h"
#include "unit/video/video_test_support.h"
#include "video/frame_graph.h"
#include "video/video_services.h"

using videotest::module;

namespace {

constexpr uintptr_t kVkA = 0x41, kVkReturn = 0x0D, kVkMenu = 0x12, kVkUp = 0x26, kVkDown = 0x28, kVkF1 = 0x70,
                    kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkBack = 0x08;

intptr_t Send(uint32_t id, uintptr_t wparam = 0, intptr_t lparam = 0) { return MainWindowProc(id, wparam, lparam); }
intptr_t Pack(uint32_t lo, uint32_t hi) { return static_cast<intptr_t>((lo & 0xFFFFu) | ((hi & 0xFFFFu) << 16)); }

std::vector<int32_t> Types() {
    std::vector<int32_t> t;
    for (const ProgEvent& e : module.events) t.push_back(e.type);
    return t;
}

void TypeLine(const char* text) {
    for (const char* p = text; *p; ++p) Send(kMsgChar, static_cast<unsigned char>(*p));
    Send(kMsgKeyDown, kVkReturn);
}

class VideoWindowProcTest : public ::testing::Test {
protected:
    void SetUp() override { videotest::ResetAll(640, 480, true); }
};

TEST_F(VideoWindowProcTest, RepeatedKeyDownSetsTheFreshBitAgainAndSendsEachRepeat) {
    Send(kMsgKeyDown, kVkA);
    EXPECT_EQ(ReadKey(0x41), 3);
    EXPECT_EQ(ReadKey(0x41), 2);
    Send(kMsgKeyDown, kVkA, 0x40000001);  // auto-repeat
    EXPECT_EQ(ReadKey(0x41), 3);
    Send(kMsgKeyUp, kVkA);
    EXPECT_EQ(ReadKey(0x41), 0);
    EXPECT_EQ(Types(), (std::vector<int32_t>{13, 13, 12}));
    EXPECT_EQ(module.events[0].param, 0x41);
}

TEST_F(VideoWindowProcTest, AltChordsAreSilentOnRelease) {
    // Alt alone: state only, no event, and the message is answered (no window menu).
    EXPECT_EQ(Send(kMsgSysKeyDown, kVkMenu), 0);
    EXPECT_EQ(input_state[0x12], 3);
    // Alt+A: the letter goes down as a key event, its release (a system key) sends nothing.
    Send(kMsgSysKeyDown, kVkA);
    EXPECT_EQ(input_state[0x41], 3);
    Send(kMsgSysKeyUp, kVkA);
    EXPECT_EQ(input_state[0x41], 0);
    Send(kMsgSysKeyUp, kVkMenu);
    EXPECT_EQ(input_state[0x12], 0);
    EXPECT_EQ(Types(), (std::vector<int32_t>{13}));
}

TEST_F(VideoWindowProcTest, PointerIsScaledWithTheClientRectangle) {
    // A 1280 x 960 client area for a 640 x 480 mode, at (200, 100) on the screen.
    main_window.client_rect = ClientRect{200, 100, 1480, 1060};
    main_window.origin_x = 200;
    main_window.origin_y = 100;
    Send(kMsgMouseMove, 0, Pack(101, 51));
    EXPECT_FLOAT_EQ(GetInputValue(0x1F8), 50.5f);
    EXPECT_FLOAT_EQ(GetInputValue(0x1F9), 25.5f);
    EXPECT_EQ(input_state[0x1F8], 50);
    EXPECT_EQ(input_state[0x1F9], 25);
    ASSERT_EQ(module.events.size(), 1u);
    EXPECT_EQ(module.events[0].type, 2);
    EXPECT_EQ(module.events[0].param, 255);
    EXPECT_EQ(module.events[0].x, 50);
    // The 16-bit coordinates are signed: a captured pointer left of and above the client
    // area (a drag outside the window) gives negative positions, not 65000 and the like.
    Send(kMsgMouseMove, 0, Pack(-11, -3));
    EXPECT_FLOAT_EQ(GetInputValue(0x1F8), -5.5f);
    // Whole game pixels are the floor: left of or above the frame is never pixel 0.
    EXPECT_EQ(input_state[0x1F8], -6);
    EXPECT_EQ(input_state[0x1F9], -2);
    Send(kMsgLButtonUp, 0, Pack(-40, 1));
    EXPECT_EQ(module.events.back().x, -20);
}

TEST_F(VideoWindowProcTest, ScaledFullScreenAreaIsOffsetByItsOrigin) {
    // Full screen 1920 x 1080 serving 640 x 480: the frame fills (240, 0)-(1680, 1080).
    host.params.windowed = 0;
    main_window.client_rect = ClientRect{240, 0, 1680, 1080};
    Send(kMsgMouseMove, 0, Pack(240 + 9, 45));
    EXPECT_FLOAT_EQ(GetInputValue(0x1F8), 4.0f);
    EXPECT_FLOAT_EQ(GetInputValue(0x1F9), 20.0f);
}

TEST_F(VideoWindowProcTest, ButtonsSendPressTwiceThenReleaseWithoutMovingThePointer) {
    main_window.client_rect = ClientRect{0, 0, 640, 480};
    Send(kMsgMouseMove, 0, Pack(5, 6));
    module.events.clear();
    Send(kMsgRButtonDown, 2, Pack(30, 40));
    EXPECT_EQ(input_state[0x1FF], 3);
    Send(kMsgRButtonUp, 0, Pack(31, 41));
    EXPECT_EQ(input_state[0x1FF], 0);
    EXPECT_EQ(Types(), (std::vector<int32_t>{3, 7, 6}));
    EXPECT_EQ(module.events[0].code, 0x1FF);
    EXPECT_EQ(module.events[2].x, 31);
    EXPECT_EQ(input_state[0x1F8], 5);  // buttons leave the stored position alone
}

TEST_F(VideoWindowProcTest, WheelUsesScreenCoordinatesAndSumsDeltas) {
    main_window.client_rect = ClientRect{100, 50, 740, 530};
    const uintptr_t down_notch = static_cast<uintptr_t>(static_cast<uint16_t>(-120)) << 16;
    Send(kMsgMouseWheel, down_notch, Pack(110, 70));
    Send(kMsgMouseWheel, down_notch, Pack(static_cast<uint32_t>(-5), 60));  // left of the screen origin
    ASSERT_EQ(module.events.size(), 2u);
    EXPECT_EQ(module.events[0].type, 5);
    EXPECT_EQ(module.events[0].code, -120);
    EXPECT_EQ(module.events[0].x, 10);
    EXPECT_EQ(module.events[0].y, 20);
    EXPECT_EQ(module.events[1].x, -105);
    EXPECT_EQ(input_state[0x1FB], -240);
}

TEST_F(VideoWindowProcTest, ActivationAndSize) {
    Send(kMsgActivate, 0);
    EXPECT_EQ(host.window_active, 0);
    Send(kMsgActivate, 1 | (1u << 16));  // activated while minimised: still inactive
    EXPECT_EQ(host.window_active, 0);
    Send(kMsgActivate, 2);
    EXPECT_EQ(host.window_active, 1);
    ASSERT_EQ(Types(), (std::vector<int32_t>{14, 14, 14}));
    EXPECT_EQ(module.events[2].param, 1);
    host.quit_requested = 1;
    Send(kMsgActivate, 0);
    EXPECT_EQ(module.events.size(), 3u);  // no event once quitting

    for (auto [type, shown] : {std::pair{1u, 0}, {4u, 0}, {0u, 1}, {2u, 1}}) {
        Send(kMsgSize, type);
        EXPECT_EQ(host.window_shown, shown) << "size type " << type;
    }
}

TEST_F(VideoWindowProcTest, SystemCommandsAreRefusedOnlyInFullScreen) {
    EXPECT_EQ(Send(0x0112, 0xF010), 0);
    host.params.windowed = 0;
    for (uintptr_t cmd : {0xF000u, 0xF010u, 0xF030u, 0xF170u}) EXPECT_EQ(Send(0x0112, cmd), 1) << cmd;
    EXPECT_EQ(Send(0x0112, 0xF020), 0);
}

int reinit_calls = 0;
uint8_t windowed_at_reinit = 0;
uint8_t CountReInit() {
    ++reinit_calls;
    windowed_at_reinit = module.record.params.windowed;
    return 1;
}

TEST_F(VideoWindowProcTest, AltEnterFlipsTheRecordAndRestartsVideo) {
    reinit_calls = 0;
    core_interface.ReInitVideo = CountReInit;
    EXPECT_EQ(Send(kMsgSysKeyDown, kVkReturn), 0);
    EXPECT_EQ(reinit_calls, 1);
    EXPECT_EQ(windowed_at_reinit, 0);
    Send(kMsgSysKeyDown, kVkReturn);
    EXPECT_EQ(windowed_at_reinit, 1);
    EXPECT_TRUE(module.events.empty());
}

TEST_F(VideoWindowProcTest, ToggleKeyWithConsoleDisabledReachesTheModule) {
    config.console_toggle_key = '`';
    Send(kMsgChar, '`');
    EXPECT_EQ(console.console_visible, 0);
    ASSERT_EQ(Types(), (std::vector<int32_t>{1}));
    EXPECT_EQ(module.events[0].param, '`');
}

TEST_F(VideoWindowProcTest, ToggleCodeZeroOpensAndClosesTheConsole) {
    config.enable_console = 1;  // console_toggle_key left at 0
    Send(kMsgChar, 0);
    EXPECT_EQ(console.console_visible, 1);
    EXPECT_EQ(module.record.params.console_visible, 1);
    EXPECT_TRUE(module.events.empty());
    EXPECT_EQ(std::strlen(console.console_input), 0u);  // the zero character appends nothing visible
    Send(kMsgChar, 'x');
    EXPECT_STREQ(console.console_input, "x");
    Send(kMsgChar, 0xA7);  // the section sign, CR and BS are not typed
    Send(kMsgChar, 13);
    Send(kMsgChar, 8);
    EXPECT_STREQ(console.console_input, "x");
    Send(kMsgChar, 0);
    EXPECT_EQ(console.console_visible, 0);
    EXPECT_EQ(module.record.params.console_visible, 0);
    ASSERT_EQ(Types(), (std::vector<int32_t>{1}));  // the closing character reaches the module
    EXPECT_EQ(module.events[0].param, 0);
}

class VideoConsoleKeysTest : public VideoWindowProcTest {
protected:
    void SetUp() override {
        VideoWindowProcTest::SetUp();
        config.enable_console = 1;
        config.console_toggle_key = '`';
        Send(kMsgChar, '`');
        console.console_input[0] = 0;  // the opening character was typed: start clean
    }
};

std::vector<std::string> commands;
int32_t RecordCommand(ProgEvent e) {
    if (e.type == 8) commands.emplace_back(reinterpret_cast<const char*>(e.param));
    module.events.push_back(e);
    return 0;
}

TEST_F(VideoConsoleKeysTest, QuolaInfoPrintsAndOtherLinesBecomeCommands) {
    commands.clear();
    module.record.Event = RecordCommand;
    TypeLine("QUOLA_INFO");
    EXPECT_TRUE(videotest::Logged("QUOLA_INFO"));
    EXPECT_TRUE(videotest::Logged("QUOLA version 0006"));
    EXPECT_TRUE(videotest::Logged("GL texture memory allocated: 0"));
    EXPECT_TRUE(commands.empty());
    TypeLine("quola_info");  // case matters
    TypeLine("%s%n");        // never used as a format
    EXPECT_EQ(commands, (std::vector<std::string>{"quola_info", "%s%n"}));
    EXPECT_TRUE(videotest::Logged("%s%n"));
    EXPECT_STREQ(console.console_input, "");
    // Keys go to the console, not to the module.
    EXPECT_EQ(input_state[0x0D], 0);
}

// The host's frame-time graph command toggles the graph (the toggle character may
// lead the line) and never reaches the module; each frame then adds one sample.
TEST_F(VideoConsoleKeysTest, TheFrameGraphCommandTogglesTheGraph) {
    commands.clear();
    module.record.Event = RecordCommand;
    console.show_frame_graph = 0;
    TypeLine("QUOLA_FRAME_GRAPH");
    EXPECT_EQ(console.show_frame_graph, 1);
    EXPECT_TRUE(videotest::Logged("frame-time graph on"));
    std::strcpy(console.console_input, "`");  // the character that opened the console
    TypeLine("QUOLA_FRAME_GRAPH");
    EXPECT_EQ(console.show_frame_graph, 0);
    EXPECT_TRUE(videotest::Logged("frame-time graph off"));
    EXPECT_TRUE(commands.empty());
    for (int i = 0; i < kFrameGraphFrames + 5; ++i) RunFrame(16);
    EXPECT_EQ(FrameGraphCount(), kFrameGraphFrames);
    for (int i = 0; i < FrameGraphCount(); ++i) {
        const FrameGraphSample& s = FrameGraphSampleAt(i);
        EXPECT_GE(s.frame_ms, 0.0f);
        EXPECT_GE(s.present_ms, 0.0f);
        EXPECT_LT(s.frame_ms + s.present_ms + s.wait_ms, 1000.0f);
    }
}

TEST_F(VideoConsoleKeysTest, HistoryWalksNewestFirstThenEmptySlots) {
    TypeLine("one");
    TypeLine("two");
    TypeLine("three");
    const char* expected_up[] = {"three", "two", "one", "", ""};
    for (const char* e : expected_up) {
        Send(kMsgKeyDown, kVkUp);
        EXPECT_STREQ(console.console_input, e);
    }
    // Back down: from the slot before "one" towards the newest.
    Send(kMsgKeyDown, kVkDown);
    Send(kMsgKeyDown, kVkDown);
    EXPECT_STREQ(console.console_input, "one");
    Send(kMsgKeyDown, kVkDown);
    EXPECT_STREQ(console.console_input, "two");
    Send(kMsgKeyDown, kVkBack);
    EXPECT_STREQ(console.console_input, "tw");
}

TEST_F(VideoConsoleKeysTest, F1TogglesFrameRateAndScrollKeysWorkEitherWay) {
    Send(kMsgKeyDown, kVkF1);
    EXPECT_EQ(console.show_frame_rate, 1);
    Send(kMsgKeyDown, kVkPrior);
    Send(kMsgKeyDown, kVkPrior);
    Send(kMsgKeyDown, kVkNext);
    EXPECT_EQ(console.console_scroll, -1);
    EXPECT_EQ(input_state[0x21], 0);  // console keys do not reach the tables
    EXPECT_TRUE(module.events.empty());
    Send(kMsgChar, '`');  // close
    module.events.clear();
    Send(kMsgKeyDown, kVkPrior);
    EXPECT_EQ(console.console_scroll, -2);
    EXPECT_EQ(input_state[0x21], 3);
    Send(kMsgKeyDown, kVkEnd);
    EXPECT_EQ(console.console_scroll, 0);
    EXPECT_EQ(Types(), (std::vector<int32_t>{13, 13}));
}

TEST_F(VideoConsoleKeysTest, InputLineHoldsAtMost511Characters) {
    for (int i = 0; i < 600; ++i) Send(kMsgChar, 'a' + i % 26);
    EXPECT_EQ(std::strlen(console.console_input), 511u);
}

TEST_F(VideoWindowProcTest, DestroyPostsQuitOnlyWhileRunningAndNotReplacing) {
    SysClearMessages();
    Send(kMsgDestroy);
    Message m;
    EXPECT_FALSE(SysGetMessage(m));
    host.running = 1;
    main_window_life.replacing = true;  // a video re-initialisation destroys the old window
    Send(kMsgDestroy);
    EXPECT_FALSE(SysGetMessage(m));
    main_window_life.replacing = false;
    Send(kMsgDestroy);
    ASSERT_TRUE(SysGetMessage(m));
    EXPECT_EQ(m.id, kMsgQuit);
}

TEST_F(VideoWindowProcTest, AltF4ClosesTheWindowAsDefaultProcessingDoes) {
    SysClearMessages();
    host.running = 1;
    SysSetWindowProc(MainWindowProc);  // the destroy message reaches the procedure
    MainWindowSettings settings;
    ASSERT_TRUE(SysCreateMainWindow(settings));
    Send(kMsgSysKeyDown, 0x73, 1 << 29);  // F4 with Alt held
    EXPECT_FALSE(SysHasMainWindow());
    Message m;
    ASSERT_TRUE(SysGetMessage(m));
    EXPECT_EQ(m.id, kMsgQuit) << "the destroyed window ends the loop";
    EXPECT_EQ(Types(), (std::vector<int32_t>{13})) << "the key itself still reaches the module";
    ASSERT_TRUE(SysCreateMainWindow(settings));
    Send(kMsgKeyDown, 0x73);  // F4 alone is an ordinary key
    EXPECT_TRUE(SysHasMainWindow());
    SysDestroyMainWindow();
    SysClearMessages();
    SysSetWindowProc(nullptr);
    host.running = 0;
}

}  // namespace

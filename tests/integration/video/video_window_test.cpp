// The real quola with the video test module, end to end. On SDL's dummy driver: a
// ReInitVideo round trip that keeps the program running, and a close asked for by the
// system. On a private Xvfb at depths 24 and 16: the window shows the drawn frame as the
// display's depth converts it, with the program's icon; window <-> full screen with
// the frame scaled to the screen; keys and the pointer through XTest (xdotool) reach
// the module in order and through ReadKey; a focus change pauses a module that asks
// for it; the close box ends the program without the module's Shutdown.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game_run.h"
#include "modules/video_pattern.h"
#include "sys/window.h"
#include "x_server.h"

namespace {

constexpr char kTitle[] = "Quola Video Test";
constexpr int kW = 160, kH = 120;  // the module's video mode
constexpr char kEndedBySignal[] =
    "(-1000: the process ended by a signal, e.g. an abort while exiting with threads still running)";

bool HasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

bool AnyStartsWith(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// The lines starting with "event T" for the given types, in their order.
std::vector<std::string> EventsOfTypes(const std::vector<std::string>& lines, const std::vector<int>& types) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        for (int t : types)
            if (l.rfind("event " + std::to_string(t) + " ", 0) == 0) out.push_back(l.substr(0, l.rfind(" frames=")));
    return out;
}

uint32_t Rgb(int32_t x, int32_t y) { return VideoPatternPixel(x, y) & 0xFFFFFFu; }

uint32_t Rgb565(uint32_t rgb) {
    return ((rgb >> 8) & 0xF800u) | ((rgb >> 5) & 0x07E0u) | ((rgb >> 3) & 0x001Fu);
}

// ---------------------------------------------------------------------------------
// SDL's dummy driver: no X server needed.

std::vector<std::string> DummyEnv() { return {"SDL_VIDEODRIVER=dummy"}; }

TEST(VideoEndToEnd, ReInitVideoRoundTripKeepsTheProgramRunning) {
    GameRun run("frame_period_ms 10\n", "log_to_file 1\nwindow_scale 1\n", DummyEnv());
    ASSERT_EQ(run.WaitReady(0)["windowed"], 1) << run.Log();
    run.Touch("switch.now");
    std::map<std::string, int> ready = run.WaitReady(1);
    ASSERT_EQ(ready["switches"], 1) << run.Log();
    EXPECT_EQ(ready["windowed"], 0);
    run.Touch("switch.now");
    ready = run.WaitReady(2);
    ASSERT_EQ(ready["switches"], 2) << run.Log();
    EXPECT_EQ(ready["windowed"], 1);
    run.Touch("quit.now");
    const RunResult r = run.Wait();
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0);

    const std::vector<std::string> events = run.Events();
    EXPECT_EQ(EventsOfTypes(events, {15}),
              (std::vector<std::string>{"event 15 0 0 0 0", "event 15 1 0 0 0", "event 15 0 0 0 0", "event 15 1 0 0 0"}));
    EXPECT_TRUE(AnyStartsWith(events, "reinit_result 1 "));
    EXPECT_TRUE(AnyStartsWith(events, "shutdown ")) << "the swallowed quit message must not end the program";
    const std::string log = run.Log();
    EXPECT_TRUE(HasLine(log, "=> DX5 ReInitVideo 160x120x32 win:0 gl:0")) << log;
    EXPECT_TRUE(HasLine(log, "=> DX5 ReInitVideo 160x120x32 win:1 gl:0")) << log;
    EXPECT_FALSE(HasLine(log, "[ERROR] failed to reinit!"));
}

TEST(VideoEndToEnd, QuitFromTheSystemEndsLikeAClosedWindow) {
    GameRun run("frame_period_ms 10\n", "log_to_file 1\nwindow_scale 1\n", DummyEnv());
    const int pid = run.WaitReady(0)["pid"];
    ASSERT_GT(pid, 0) << run.Log();
    // SDL turns the termination signal into its quit event: the window's close.
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    const RunResult r = run.Wait();
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << kEndedBySignal;
    EXPECT_FALSE(AnyStartsWith(run.Events(), "shutdown")) << "no Shutdown callback after a close";
    EXPECT_FALSE(HasLine(run.Log(), "-Shutdown Core"));
}

// ---------------------------------------------------------------------------------
// A private X server.

class VideoXvfb : public ::testing::Test {
protected:
    void Start(int32_t depth) {
        x_ = std::make_unique<XServer>(1024, 768, depth);
        if (!x_->ok()) GTEST_SKIP() << "no X server: " << x_->error();
    }
    std::vector<std::string> Env() const { return {"SDL_VIDEODRIVER=x11", "DISPLAY=" + x_->name()}; }
    // Runs xdotool on our display: its exit status, or -1 when it cannot be run (missing).
    int XdoToolStatus(const std::vector<std::string>& args) const { return x_->XdoTool(args); }
    bool XdoTool(const std::vector<std::string>& args) const { return XdoToolStatus(args) == 0; }
    // Every pixel of a capture of the whole window equals the pattern, converted.
    void ExpectWindowShowsPattern(unsigned long window, int32_t depth) {
        const XCapture c = x_->Capture(window);
        ASSERT_EQ(c.width, kW);
        ASSERT_EQ(c.height, kH);
        ASSERT_EQ(c.depth, depth);
        int wrong = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const uint32_t want = depth == 16 ? Rgb565(Rgb(x, y)) : Rgb(x, y);
                const uint32_t got = c.pixels[static_cast<size_t>(y * kW + x)];
                if (got != want && wrong++ < 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): expected 0x" << std::hex << want << ", got 0x"
                                  << got;
            }
        EXPECT_EQ(wrong, 0) << "pixels that differ";
    }
    std::unique_ptr<XServer> x_;
};

class VideoXvfbDepth : public VideoXvfb, public ::testing::WithParamInterface<int32_t> {};

TEST_P(VideoXvfbDepth, WindowShowsTheDrawnFrameConvertedForTheScreen) {
    const int32_t screen_depth = GetParam();
    Start(screen_depth);
    GameRun run("frame_period_ms 10\n", "log_to_file 1\nwindow_scale 1\n", Env());
    ASSERT_EQ(run.WaitReady(0).count("frames"), 1u) << run.Log();
    const unsigned long window = x_->FindWindow(kTitle);
    ASSERT_NE(window, 0u) << "no viewable window titled " << kTitle;
    const XWindowGeometry g = x_->Geometry(window);
    EXPECT_EQ(g.x, (1024 - kW) / 2) << "centred";
    EXPECT_EQ(g.y, (768 - kH) / 2);
    ExpectWindowShowsPattern(window, screen_depth);

    // The program's own icon on the window.
    int32_t iw = 0, ih = 0;
    std::vector<uint32_t> icon;
    ASSERT_TRUE(x_->Icon(window, iw, ih, icon)) << "no _NET_WM_ICON";
    ASSERT_EQ(iw, kProgramIconSize);
    ASSERT_EQ(ih, kProgramIconSize);
    std::vector<uint32_t> expected(kProgramIconSize * kProgramIconSize);
    SysProgramIcon(expected.data());
    EXPECT_EQ(icon, expected);

    run.Touch("quit.now");
    const RunResult r = run.Wait();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, VideoXvfbDepth, ::testing::Values(24, 16),
                         [](const ::testing::TestParamInfo<int32_t>& i) { return "Depth" + std::to_string(i.param); });

TEST_F(VideoXvfb, WindowAndFullScreenRoundTripShowTheFrame) {
    Start(24);
    GameRun run("frame_period_ms 10\n", "log_to_file 1\nwindow_scale 1\n", Env());
    ASSERT_EQ(run.WaitReady(0)["windowed"], 1) << run.Log();
    unsigned long window = x_->FindWindow(kTitle);
    ASSERT_NE(window, 0u);
    ExpectWindowShowsPattern(window, 24);

    run.Touch("switch.now");
    ASSERT_EQ(run.WaitReady(1)["windowed"], 0) << run.Log();
    window = x_->FindWindow(kTitle);
    ASSERT_NE(window, 0u);
    // The private server runs no window manager: the program itself places and sizes the
    // window over the screen. Xvfb offers one mode, its screen: 160 x 120 is offered at no
    // depth, and served scaled at the desktop's depth, in integer mode 6x (960 x 720 at
    // 32, 24) with black bars. Each screen pixel shows its frame pixel or black.
    const std::string log = run.Log();
    EXPECT_TRUE(HasLine(log, "=> degrading to 16-bits.")) << log;
    EXPECT_TRUE(HasLine(log, "> 160x120 is served scaled at 32 bits")) << log;
    constexpr uint32_t k565 = 0xF8FCF8u;
    int wrong = 0;
    const bool scaled = WaitUntil(
        [&] {
            const XCapture screen = x_->Capture(0);
            wrong = 0;
            for (int32_t sy = 3; sy < 768; sy += 37)
                for (int32_t sx = 3; sx < 1024; sx += 41) {
                    const bool inside = sx >= 32 && sx < 992 && sy >= 24 && sy < 744;
                    const uint32_t want = inside ? Rgb((sx - 32) / 6, (sy - 24) / 6) : 0u;
                    if ((screen.pixels[static_cast<size_t>(sy * 1024 + sx)] & k565) != (want & k565)) ++wrong;
                }
            return wrong == 0;
        },
        3000);
    EXPECT_TRUE(scaled) << wrong << " sampled screen pixels show neither their frame pixel nor a black bar";

    run.Touch("switch.now");
    ASSERT_EQ(run.WaitReady(2)["windowed"], 1) << run.Log();
    window = x_->FindWindow(kTitle);
    ASSERT_NE(window, 0u);
    const XWindowGeometry g = x_->Geometry(window);
    EXPECT_EQ(g.width, kW);
    EXPECT_EQ(g.x, (1024 - kW) / 2);
    ExpectWindowShowsPattern(window, 24);

    EXPECT_EQ(EventsOfTypes(run.Events(), {15}),
              (std::vector<std::string>{"event 15 0 0 0 0", "event 15 1 0 0 0", "event 15 0 0 0 0", "event 15 1 0 0 0"}));
    run.Touch("quit.now");
    EXPECT_EQ(run.Wait().exit_code, 0);
}

TEST_F(VideoXvfb, KeysCharactersAndPointerReachTheModuleInOrder) {
    Start(24);
    GameRun run("frame_period_ms 10\n", "log_to_file 1\nwindow_scale 1\nenable_console 1\nconsole_toggle_key `\n", Env());
    ASSERT_EQ(run.WaitReady(0).count("frames"), 1u) << run.Log();
    const unsigned long window = x_->FindWindow(kTitle);
    ASSERT_NE(window, 0u);
    const std::string id = std::to_string(window);
    x_->Focus(window);
    const int status = XdoToolStatus({"mousemove", "--window", id, "40", "30"});
    if (status == -1) GTEST_SKIP() << "xdotool (Debian package xdotool) is not installed";
    ASSERT_EQ(status, 0) << "xdotool mousemove failed";
    const int moved = run.WaitEvent("event 2 255 40 30 ");
    ASSERT_GE(moved, 0) << "the pointer move did not arrive";

    // Key down: the key event, then its character; the module reads it fresh, then held.
    ASSERT_TRUE(XdoTool({"keydown", "a"}));
    ASSERT_GE(run.WaitEvent("readkey 65 3 2"), 0) << "ReadKey did not see the press";
    ASSERT_TRUE(XdoTool({"keyup", "a"}));
    ASSERT_GE(run.WaitEvent("event 12 65 "), 0);
    // Left button down and up, then one wheel notch away from the user.
    ASSERT_TRUE(XdoTool({"mousedown", "1"}));
    ASSERT_GE(run.WaitEvent("event 7 "), 0);
    ASSERT_TRUE(XdoTool({"mouseup", "1"}));
    ASSERT_GE(run.WaitEvent("event 6 "), 0);
    ASSERT_TRUE(XdoTool({"click", "4"}));
    ASSERT_GE(run.WaitEvent("event 5 "), 0);

    const std::vector<std::string> lines = run.Events();
    const std::vector<std::string> after_move(lines.begin() + moved, lines.end());
    EXPECT_EQ(EventsOfTypes(after_move, {1, 2, 3, 5, 6, 7, 12, 13}),
              (std::vector<std::string>{"event 2 255 40 30 0", "event 13 65 0 0 0", "event 1 97 0 0 0",
                                        "event 12 65 0 0 0", "event 3 255 40 30 510", "event 7 255 40 30 510",
                                        "event 6 255 40 30 510", "event 5 255 40 30 120"}));

    // The console takes the keys while it is shown: a typed line becomes a command event.
    ASSERT_TRUE(XdoTool({"key", "grave"}));
    ASSERT_TRUE(XdoTool({"type", "hi"}));
    ASSERT_TRUE(XdoTool({"key", "Return"}));
    ASSERT_GE(run.WaitEvent("event 8 "), 0) << "no console command";
    const std::vector<std::string> typed = EventsOfTypes(run.Events(), {1, 13});
    EXPECT_EQ(std::count(typed.begin(), typed.end(), "event 1 104 0 0 0"), 0) << "console keys reached the module";
    // The character that opened the console was typed into its line, as the console does.
    EXPECT_TRUE(HasLine(run.Log(), "`hi")) << run.Log();
    run.Touch("quit.now");
    EXPECT_EQ(run.Wait().exit_code, 0);
}

TEST_F(VideoXvfb, ClosingTheWindowEndsTheProgramWithoutShutdown) {
    Start(24);
    GameRun run("frame_period_ms 10\n", "log_to_file 1\nwindow_scale 1\n", Env());
    ASSERT_EQ(run.WaitReady(0).count("frames"), 1u) << run.Log();
    const unsigned long window = x_->FindWindow(kTitle);
    ASSERT_NE(window, 0u);
    x_->Close(window);
    const RunResult r = run.Wait();
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << kEndedBySignal;
    EXPECT_FALSE(AnyStartsWith(run.Events(), "shutdown")) << "no Shutdown callback after a close";
    EXPECT_FALSE(HasLine(run.Log(), "-Shutdown Core"));
}

TEST_F(VideoXvfb, LosingTheFocusPausesOnlyAModuleThatAsks) {
    Start(24);
    for (int pause : {1, 0}) {
        SCOPED_TRACE("pause_when_inactive " + std::to_string(pause));
        GameRun run("frame_period_ms 10\npause_when_inactive " + std::to_string(pause) + "\n", "log_to_file 1\nwindow_scale 1\n", Env());
        ASSERT_EQ(run.WaitReady(0).count("frames"), 1u) << run.Log();
        const unsigned long window = x_->FindWindow(kTitle);
        ASSERT_NE(window, 0u);
        x_->Focus(0);  // a window of another program takes the focus
        const int lost = run.WaitEvent("event 14 0 ");
        ASSERT_GE(lost, 0) << "no deactivation";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        x_->Focus(window);
        const int back = run.WaitEvent("event 14 1 ", static_cast<size_t>(lost));
        ASSERT_GE(back, 0) << "no activation";
        const std::vector<std::string> lines = run.Events();
        const int frames_run = GameRun::FramesOf(lines[static_cast<size_t>(back)]) - GameRun::FramesOf(lines[static_cast<size_t>(lost)]);
        if (pause)
            EXPECT_EQ(frames_run, 0) << "frames ran while inactive";
        else
            EXPECT_GT(frames_run, 5) << "frames stopped although the module did not ask";
        run.Touch("quit.now");
        EXPECT_EQ(run.Wait().exit_code, 0);
    }
}

}  // namespace

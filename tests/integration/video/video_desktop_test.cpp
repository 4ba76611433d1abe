// The real quola with the video test module on a private Xvfb, as players meet it on a
// desktop: Alt+Enter there and back in software and OpenGL, with and without a window
// manager (openbox); full screen without one showing the whole frame, letterboxed; a
// mode set from Init; AltGr characters of a German layout; a drag out of the window;
// the keypad with NumLock off and on; Ctrl+letter; Alt+F4.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game_run.h"
#include "x_server.h"

namespace {

constexpr char kTitle[] = "Quola Video Test";
constexpr int32_t kScreenW = 1024, kScreenH = 768;
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

bool HasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

bool AnyStartsWith(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// The event lines of the given types from `from` on, without their frame counts.
std::vector<std::string> EventsOfTypes(const std::vector<std::string>& lines, const std::vector<int>& types,
                                       size_t from = 0) {
    std::vector<std::string> out;
    for (size_t i = from; i < lines.size(); ++i)
        for (int t : types)
            if (lines[i].rfind("event " + std::to_string(t) + " ", 0) == 0)
                out.push_back(lines[i].substr(0, lines[i].rfind(" frames=")));
    return out;
}

struct Area {
    int32_t x, y, w, h;
};

class VideoDesktop : public ::testing::Test {
protected:
    void Start(bool window_manager) {
        x_ = std::make_unique<XServer>(kScreenW, kScreenH, 24);
        if (!x_->ok()) GTEST_SKIP() << "no X server: " << x_->error();
        if (x_->XdoTool({"--version"}) != 0) GTEST_SKIP() << "xdotool (Debian package xdotool) is not installed";
        if (window_manager && !x_->StartWindowManager()) GTEST_SKIP() << "openbox (Debian package openbox) did not start";
    }
    std::vector<std::string> Env() const { return {"SDL_VIDEODRIVER=x11", "DISPLAY=" + x_->name()}; }
    bool Xdo(const std::vector<std::string>& args) const { return x_->XdoTool(args) == 0; }

    // The four quadrants the module draws, seen inside `area` of a capture (window or
    // screen): the centre of each shows its colour; outside the area (the bars) is black.
    static std::string QuadrantsIn(const XCapture& c, Area area) {
        struct Probe {
            int32_t x, y;
            uint32_t want;
        };
        std::vector<Probe> probes = {{area.x + area.w / 4, area.y + area.h / 4, kRed},
                                     {area.x + area.w * 3 / 4, area.y + area.h / 4, kGreen},
                                     {area.x + area.w / 4, area.y + area.h * 3 / 4, kBlue},
                                     {area.x + area.w * 3 / 4, area.y + area.h * 3 / 4, kWhite}};
        if (area.y >= 8) probes.push_back({c.width / 2, area.y / 2, 0});
        if (area.x >= 8) probes.push_back({area.x / 2, c.height / 2, 0});
        std::string wrong;
        for (const Probe& p : probes) {
            if (p.x >= c.width || p.y >= c.height) return "capture too small";
            const uint32_t got = c.pixels[static_cast<size_t>(p.y * c.width + p.x)] & 0xFFFFFFu;
            if (got != p.want) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d): expected 0x%06x, got 0x%06x; ", p.x, p.y, p.want, got);
                wrong += text;
            }
        }
        return wrong;
    }
    // Waits until the screen shows the quadrants in `area` (the frame is presented).
    std::string WaitScreenShows(Area area, int timeout_ms = 4000) {
        std::string wrong;
        WaitUntil([&] { return (wrong = QuadrantsIn(x_->Capture(0), area)).empty(); }, timeout_ms);
        return wrong;
    }
    // Waits until the game's window shows them over its whole client area.
    std::string WaitWindowShows(int timeout_ms = 4000) {
        std::string wrong = "no window";
        WaitUntil(
            [&] {
                const unsigned long w = x_->FindWindow(kTitle, 100);
                if (!w) return false;
                const XCapture c = x_->Capture(w);
                return (wrong = QuadrantsIn(c, Area{0, 0, c.width, c.height})).empty();
            },
            timeout_ms);
        return wrong;
    }
    void FocusGame() {
        const unsigned long w = x_->FindWindow(kTitle);
        ASSERT_NE(w, 0u) << "no viewable window titled " << kTitle;
        x_->Focus(w);
    }
    // Ends the run through the module and expects its Shutdown.
    static void QuitAndExpectShutdown(GameRun& run) {
        run.Touch("quit.now");
        const RunResult r = run.Wait();
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_TRUE(AnyStartsWith(run.Events(), "shutdown ")) << "the program must end through Quit, not a close";
    }
    std::unique_ptr<XServer> x_;
};

struct DesktopCase {
    const char* name;
    bool opengl;
    bool window_manager;
};

class VideoDesktopCases : public VideoDesktop, public ::testing::WithParamInterface<DesktopCase> {};

// Alt+Enter to full screen and back: after each toggle the program still runs and shows
// its frame (over the whole screen, then in its window), and OpenGL stays OpenGL.
TEST_P(VideoDesktopCases, AltEnterRoundTripKeepsPresenting) {
    const DesktopCase& c = GetParam();
    Start(c.window_manager);
    GameRun run(std::string("quads 1\nuse_3d ") + (c.opengl ? "1" : "0") + "\n", "log_to_file 1\nwindow_scale 1\n", Env());
    ASSERT_EQ(run.WaitReady(0)["gl_active"], c.opengl ? 1 : 0) << run.Log();
    EXPECT_EQ(WaitWindowShows(), "");
    for (int toggle = 1; toggle <= 2; ++toggle) {
        SCOPED_TRACE(toggle == 1 ? "to full screen" : "back to the window");
        FocusGame();
        const size_t before = run.Events().size();
        ASSERT_TRUE(Xdo({"key", "alt+Return"}));
        ASSERT_GE(run.WaitEvent("event 15 1 ", before), 0) << run.Log();
        if (toggle == 1) {
            EXPECT_EQ(WaitScreenShows(Area{0, 0, kScreenW, kScreenH}), "");
        } else {
            EXPECT_EQ(WaitWindowShows(), "");
        }
    }
    const std::string log = run.Log();
    const char* tag = c.opengl ? "GL" : "DX5";
    EXPECT_TRUE(HasLine(log, std::string("=> ") + tag + " ReInitVideo 160x120x32 win:0 gl:" + (c.opengl ? "1" : "0")))
        << log;
    EXPECT_FALSE(HasLine(log, "<= Unable to init OpenGL imp"));
    EXPECT_FALSE(HasLine(log, "[ERROR] failed to reinit!"));
    QuitAndExpectShutdown(run);
}

INSTANTIATE_TEST_SUITE_P(Desktops, VideoDesktopCases,
                         ::testing::Values(DesktopCase{"Software", false, false}, DesktopCase{"OpenGL", true, false},
                                           DesktopCase{"SoftwareOpenbox", false, true},
                                           DesktopCase{"OpenGLOpenbox", true, true}),
                         [](const ::testing::TestParamInfo<DesktopCase>& i) { return i.param.name; });

// Full screen without a window manager at a size and shape the display does not list, in
// fit mode: the window covers the screen, the whole frame is visible between black bars, the
// desktop's depth is kept, and the pointer is scaled back into game pixels.
TEST_F(VideoDesktop, FullScreenWithoutWindowManagerShowsTheWholeFrame) {
    Start(false);
    for (bool opengl : {false, true}) {
        SCOPED_TRACE(opengl ? "OpenGL" : "software");
        GameRun run(std::string("quads 1\nwidth 200\nheight 100\nwindowed 0\nuse_3d ") + (opengl ? "1" : "0") + "\n",
                    "log_to_file 1\nscale_mode fit\n", Env());
        std::map<std::string, int> ready = run.WaitReady(0);
        ASSERT_EQ(ready["gl_active"], opengl ? 1 : 0) << run.Log();
        if (!opengl) {
            EXPECT_EQ(ready["bpp"], 32) << "not forced to 16 bits";
        }
        // 200 x 100 in 1024 x 768: 1024 x 512 at y 128.
        EXPECT_EQ(WaitScreenShows(Area{0, 128, 1024, 512}), "") << run.Log();
        FocusGame();
        ASSERT_TRUE(Xdo({"mousemove", "5", "5"}));  // the pointer may be at the target already
        const size_t before = run.Events().size();
        ASSERT_TRUE(Xdo({"mousemove", "256", "256"}));  // game (256 / 5.12, (256 - 128) / 5.12)
        EXPECT_GE(run.WaitEvent("event 2 255 50 25 ", before), 0)
            << "pointer not scaled into game pixels: "
            << ::testing::PrintToString(EventsOfTypes(run.Events(), {2}, before));
        QuitAndExpectShutdown(run);
    }
}

TEST_F(VideoDesktop, ReInitVideoFromInitLeavesFramesPresented) {
    Start(false);
    GameRun run("quads 1\nreinit_in_init 1\n", "log_to_file 1\nwindow_scale 1\n", Env());  // Init switches to full screen
    ASSERT_EQ(run.WaitReady(0)["windowed"], 0) << run.Log();
    EXPECT_TRUE(AnyStartsWith(run.Events(), "init_reinit_result 1"));
    EXPECT_EQ(WaitScreenShows(Area{0, 0, kScreenW, kScreenH}), "") << "frames must be presented after the re-init";
    QuitAndExpectShutdown(run);
}

// AltGr of a German layout: its characters reach the module and the console as
// characters, and neither AltGr nor the keys pressed with it are system keys. (The test's
// Xvfb keeps the layout set by setxkbmap: it does not reset when its last client leaves.)
TEST_F(VideoDesktop, AltGrCharactersOfAGermanLayoutReachTheModuleAndTheConsole) {
    Start(false);
    if (!x_->SetKeyboardLayout("de")) GTEST_SKIP() << "setxkbmap (Debian package x11-xkb-utils) failed";
    GameRun run("frame_period_ms 10\n", "log_to_file 1\nwindow_scale 1\nenable_console 1\nconsole_toggle_key !\n", Env());
    ASSERT_EQ(run.WaitReady(0).count("frames"), 1u) << run.Log();
    FocusGame();
    struct Case {
        const char* key;
        int vk, character;
    };
    const Case table[] = {{"q", 0x51, '@'}, {"7", 0x37, '{'}, {"8", 0x38, '['}, {"ssharp", 0xBD, '\\'}};
    for (const Case& c : table) {
        SCOPED_TRACE(c.key);
        const size_t before = run.Events().size();
        ASSERT_TRUE(Xdo({"keydown", "108"}));  // the right Alt key, AltGr of this layout
        ASSERT_TRUE(Xdo({"key", c.key}));
        ASSERT_TRUE(Xdo({"keyup", "108"}));
        ASSERT_GE(run.WaitEvent("event 12 18 ", before), 0) << "AltGr's release, an ordinary key";
        const std::string vk = std::to_string(c.vk);
        EXPECT_EQ(EventsOfTypes(run.Events(), {1, 12, 13}, before),
                  (std::vector<std::string>{"event 13 18 0 0 0", "event 13 " + vk + " 0 0 0",
                                            "event 1 " + std::to_string(c.character) + " 0 0 0",
                                            "event 12 " + vk + " 0 0 0", "event 12 18 0 0 0"}));
    }
    // The console takes them as characters too.
    ASSERT_TRUE(Xdo({"key", "exclam"}));
    ASSERT_TRUE(Xdo({"keydown", "108"}));
    ASSERT_TRUE(Xdo({"key", "q"}));
    ASSERT_TRUE(Xdo({"keyup", "108"}));
    ASSERT_TRUE(Xdo({"key", "Return"}));
    ASSERT_GE(run.WaitEvent("event 8 "), 0) << "no console command";
    EXPECT_TRUE(HasLine(run.Log(), "!@")) << run.Log();
    QuitAndExpectShutdown(run);
}

TEST_F(VideoDesktop, KeysAndADragOutsideReachTheModuleAsThePlatformGivesThem) {
    Start(false);
    GameRun run("frame_period_ms 10\n", "log_to_file 1\nwindow_scale 1\n", Env());
    ASSERT_EQ(run.WaitReady(0).count("frames"), 1u) << run.Log();
    FocusGame();
    // The keypad: navigation codes with NumLock off, number-pad codes (and digits) with it
    // on. Sent by keycode (evdev: keypad 7 is 79, NumLock 77): by keysym xdotool presses
    // NumLock around keypad keys on its own.
    struct KeyCase {
        const char* key;
        std::vector<std::string> events;
    };
    const KeyCase off[] = {{"79", {"event 13 36 0 0 0"}}, {"80", {"event 13 38 0 0 0"}},
                           {"81", {"event 13 33 0 0 0"}}, {"90", {"event 13 45 0 0 0"}},
                           {"91", {"event 13 46 0 0 0"}}, {"84", {"event 13 12 0 0 0"}}};
    const KeyCase on[] = {{"79", {"event 13 103 0 0 0", "event 1 55 0 0 0"}},
                          {"80", {"event 13 104 0 0 0", "event 1 56 0 0 0"}},
                          {"90", {"event 13 96 0 0 0", "event 1 48 0 0 0"}}};
    // Ctrl+letter: the control character after the key.
    const KeyCase control[] = {{"ctrl+a", {"event 13 17 0 0 0", "event 13 65 0 0 0", "event 1 1 0 0 0"}},
                               {"ctrl+c", {"event 13 17 0 0 0", "event 13 67 0 0 0", "event 1 3 0 0 0"}},
                               {"ctrl+z", {"event 13 17 0 0 0", "event 13 90 0 0 0", "event 1 26 0 0 0"}}};
    const auto run_cases = [&](const KeyCase* cases, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(cases[i].key);
            const size_t before = run.Events().size();
            ASSERT_TRUE(Xdo({"key", cases[i].key}));
            const std::string last = cases[i].events.back();
            ASSERT_GE(run.WaitEvent(last + " ", before), 0) << "missing " << last;
            EXPECT_EQ(EventsOfTypes(run.Events(), {1, 13}, before), cases[i].events);
        }
    };
    // NumLock's own press and release arrive before the next case begins.
    const auto toggle_num_lock = [&] {
        const size_t before = run.Events().size();
        ASSERT_TRUE(Xdo({"key", "77"}));
        ASSERT_GE(run.WaitEvent("event 12 144 ", before), 0) << "NumLock did not arrive";
    };
    run_cases(off, std::size(off));
    toggle_num_lock();
    run_cases(on, std::size(on));
    toggle_num_lock();
    run_cases(control, std::size(control));

    // A drag out of the window, left of and above it: signed positions, not 65xxx.
    const unsigned long window = x_->FindWindow(kTitle);
    const XWindowGeometry g = x_->Geometry(window);
    const size_t before = run.Events().size();
    ASSERT_TRUE(Xdo({"mousemove", "--window", std::to_string(window), "10", "10"}));
    ASSERT_TRUE(Xdo({"mousedown", "1"}));
    ASSERT_TRUE(Xdo({"mousemove", std::to_string(g.x - 30), std::to_string(g.y - 20)}));
    ASSERT_GE(run.WaitEvent("event 2 255 -30 -20 ", before), 0) << "the captured pointer outside the window";
    ASSERT_TRUE(Xdo({"mouseup", "1"}));
    EXPECT_GE(run.WaitEvent("event 6 255 -30 -20 510", before), 0);
    QuitAndExpectShutdown(run);
}

// Alt+F4 closes the window (the window manager's binding where one runs, the default
// processing of the key where none does): the program ends at once, without Shutdown.
TEST_F(VideoDesktop, AltF4ClosesTheWindow) {
    for (bool window_manager : {false, true}) {
        SCOPED_TRACE(window_manager ? "openbox" : "no window manager");
        Start(window_manager);
        if (IsSkipped()) return;
        GameRun run("frame_period_ms 10\n", "log_to_file 1\nwindow_scale 1\n", Env());
        ASSERT_EQ(run.WaitReady(0).count("frames"), 1u) << run.Log();
        FocusGame();
        ASSERT_TRUE(Xdo({"key", "alt+F4"}));
        const RunResult r = run.Wait();
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_FALSE(AnyStartsWith(run.Events(), "shutdown")) << "a close ends without the module's Shutdown";
    }
}

// A window manager that takes the map request and never answers it (one that hangs
// while it starts, or ends holding it): the game does not wait for ever in window
// creation; it runs its frames and says why its window is not there.
TEST_F(VideoDesktop, AWindowManagerThatNeverMapsTheWindowDoesNotStopTheGame) {
    Start(false);
    ASSERT_TRUE(x_->HoldMapRequests()) << "could not take the map requests of the screen";
    GameRun run("frame_period_ms 10\n", "log_to_file 1\nwindow_scale 1\n", Env());
    ASSERT_EQ(run.WaitReady(0).count("frames"), 1u) << run.Log();
    EXPECT_NE(run.folder().Read("logs/stderr.txt").find("window: not shown by the window system within"),
              std::string::npos);
    QuitAndExpectShutdown(run);
}

// A map request lost on the way (openbox drops one that comes while it starts; here the
// manager that took it ends): the window asks again and is shown.
TEST_F(VideoDesktop, ALostMapRequestIsMadeAgain) {
    Start(false);
    ASSERT_TRUE(x_->HoldMapRequests()) << "could not take the map requests of the screen";
    GameRun run("frame_period_ms 10\n", "log_to_file 1\nwindow_scale 1\n", Env());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the game's first request is held
    x_->ReleaseMapRequests();
    ASSERT_EQ(run.WaitReady(0).count("frames"), 1u) << run.Log();
    EXPECT_NE(x_->FindWindow(kTitle), 0u) << "the window was never shown";
    EXPECT_EQ(run.folder().Read("logs/stderr.txt").find("window: not shown"), std::string::npos);
    QuitAndExpectShutdown(run);
}

}  // namespace

// The real quola with the video test module on a private Xvfb, its window scaled: a
// window resized by an X request is filled as each scale mode says (bars and scaled game
// pixels sampled in a capture of the window) in both back-ends, with and without a window
// manager; a pointer at a window position reaches the module as its game pixel and the
// pointer codes place it back there; a window manager maximises it; Alt+Enter into and
// out of full screen keeps the mode; window_scale 0, 1 and 3 on a 3840 x 2160 screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game_run.h"
#include "sys/frame_placement.h"
#include "x_server.h"

namespace {

constexpr char kTitle[] = "Quola Video Test";
constexpr int32_t kW = 160, kH = 120;  // the module's video mode
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

struct Probe {
    int32_t x, y;
    uint32_t want;
};

// "" when every probe of the capture shows its colour, else the differences.
std::string Probes(const XCapture& c, const std::vector<Probe>& probes) {
    std::string wrong;
    for (const Probe& p : probes) {
        if (p.x < 0 || p.y < 0 || p.x >= c.width || p.y >= c.height) return "capture too small";
        const uint32_t got = c.pixels[static_cast<size_t>(p.y * c.width + p.x)] & 0xFFFFFFu;
        if (got != p.want) {
            char text[96];
            std::snprintf(text, sizeof text, "(%d, %d): expected 0x%06x, got 0x%06x; ", p.x, p.y, p.want, got);
            wrong += text;
        }
    }
    return wrong;
}

// The quadrants the module draws (red, green / blue, white) at place (x, y, w, h) of a
// capture: each quadrant's middle, the bars black. Integer places are checked to the
// pixel on both sides of every edge between quadrants and bars (nearest neighbour).
std::vector<Probe> QuadrantProbes(int32_t x, int32_t y, int32_t w, int32_t h, bool sharp, int32_t cw, int32_t ch) {
    std::vector<Probe> p = {{x + w / 4, y + h / 4, kRed},
                            {x + w * 3 / 4, y + h / 4, kGreen},
                            {x + w / 4, y + h * 3 / 4, kBlue},
                            {x + w * 3 / 4, y + h * 3 / 4, kWhite}};
    if (y > 0) p.push_back({cw / 2, y - 1, 0});
    if (y + h < ch) p.push_back({cw / 2, y + h, 0});
    if (x > 0) p.push_back({x - 1, ch / 2, 0});
    if (x + w < cw) p.push_back({x + w, ch / 2, 0});
    if (sharp) {
        const int32_t mx = x + w / 2, my = y + h / 2;
        p.insert(p.end(), {{mx - 1, y, kRed}, {mx, y, kGreen}, {x, my - 1, kRed}, {x, my, kBlue},
                           {x + w - 1, y + h - 1, kWhite}, {x, y, kRed}});
    }
    return p;
}

struct ScaledCase {
    const char* name;
    bool opengl, window_manager, fit;
};

class VideoScaled : public ::testing::Test {
protected:
    void Start(int32_t width, int32_t height, bool window_manager) {
        x_ = std::make_unique<XServer>(width, height, 24);
        if (!x_->ok()) GTEST_SKIP() << "no X server: " << x_->error();
        if (x_->XdoTool({"--version"}) != 0) GTEST_SKIP() << "xdotool (Debian package xdotool) is not installed";
        if (window_manager && !x_->StartWindowManager()) GTEST_SKIP() << "openbox (Debian package openbox) did not start";
    }
    std::vector<std::string> Env() const { return {"SDL_VIDEODRIVER=x11", "DISPLAY=" + x_->name()}; }
    bool Xdo(const std::vector<std::string>& args) const { return x_->XdoTool(args) == 0; }
    // Waits until the window has the size and shows the probes; "" or what is wrong.
    std::string WaitWindowShows(unsigned long window, int32_t w, int32_t h, const std::vector<Probe>& probes) {
        std::string wrong = "never captured";
        WaitUntil(
            [&] {
                const XCapture c = x_->Capture(window);
                if (c.width != w || c.height != h) {
                    wrong = "window " + std::to_string(c.width) + "x" + std::to_string(c.height);
                    return false;
                }
                wrong = Probes(c, probes);
                return wrong.empty();
            },
            4000);
        return wrong;
    }
    std::unique_ptr<XServer> x_;
};

class VideoScaledCases : public VideoScaled, public ::testing::WithParamInterface<ScaledCase> {};

TEST_P(VideoScaledCases, AResizedWindowIsFilledAsTheModeSaysAndThePointerIsInGamePixels) {
    const ScaledCase& c = GetParam();
    Start(1024, 768, c.window_manager);
    GameRun run(std::string("quads 1\nframe_period_ms 10\nuse_3d ") + (c.opengl ? "1" : "0") + "\n",
                std::string("log_to_file 1\nwindow_scale 1\nscale_mode ") + (c.fit ? "fit" : "integer") + "\n", Env());
    ASSERT_EQ(run.WaitReady(0)["gl_active"], c.opengl ? 1 : 0) << run.Log();
    const unsigned long window = x_->FindWindow(kTitle);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(WaitWindowShows(window, kW, kH, QuadrantProbes(0, 0, kW, kH, true, kW, kH)), "") << "at 1x";

    // 500 x 400: integer 3x (480 x 360 at 10, 20); fit 500 x 375 at 0, 12.
    ASSERT_TRUE(Xdo({"windowsize", std::to_string(window), "500", "400"}));
    const int32_t px = c.fit ? 0 : 10, py = c.fit ? 12 : 20, pw = c.fit ? 500 : 480, ph = c.fit ? 375 : 360;
    EXPECT_EQ(WaitWindowShows(window, 500, 400, QuadrantProbes(px, py, pw, ph, !c.fit, 500, 400)), "") << run.Log();

    // The pointer: window position -> game pixel, in the frame and in a bar.
    const XWindowGeometry g = x_->Geometry(window);
    auto move_to = [&](int32_t wx, int32_t wy) {
        return Xdo({"mousemove", std::to_string(g.x + wx), std::to_string(g.y + wy)});
    };
    ASSERT_TRUE(move_to(2, 2));
    size_t before = run.Events().size();
    // Integer: window (161, 112) is game (50, 30); fit (scale 3.125): (157, 106) is (50, 30).
    ASSERT_TRUE(c.fit ? move_to(157, 106) : move_to(161, 112));
    EXPECT_GE(run.WaitEvent("event 2 255 50 30 ", before), 0) << ::testing::PrintToString(run.Events());
    if (!c.fit) {
        before = run.Events().size();
        ASSERT_TRUE(move_to(4, 3));  // left of and above the frame: game (-2, -6)
        EXPECT_GE(run.WaitEvent("event 2 255 -2 -6 ", before), 0) << ::testing::PrintToString(run.Events());
    }
    // Placing the pointer at game pixel (37, 21) brings it back as that pixel.
    before = run.Events().size();
    run.Touch("place.now");
    EXPECT_GE(run.WaitEvent("event 2 255 37 21 ", before), 0) << ::testing::PrintToString(run.Events());

    // Maximised by the window manager: the frame fills the larger window by the same rule.
    int32_t last_w = 500, last_h = 400;
    if (c.window_manager) {
        x_->Maximise(window);
        XCapture big;
        WaitUntil(
            [&] {
                big = x_->Capture(window);
                return big.width > 900 && big.height > 600;
            },
            4000);
        ASSERT_GT(big.width, 900) << "not maximised";
        const FramePlace m = PlaceFrame(c.fit ? ScaleMode::kFit : ScaleMode::kInteger, kW, kH, big.width, big.height);
        EXPECT_EQ(WaitWindowShows(window, big.width, big.height,
                                  QuadrantProbes(m.x, m.y, m.width, m.height, !c.fit, big.width, big.height)),
                  "")
            << "maximised to " << big.width << "x" << big.height;
        last_w = big.width;
        last_h = big.height;
    }

    // Alt+Enter into full screen and back: the same mode. 160 x 120 on 1024 x 768 is 6x
    // (960 x 720 at 32, 24) in integer mode and the whole screen in fit mode.
    x_->Focus(window);
    before = run.Events().size();
    ASSERT_TRUE(Xdo({"key", "alt+Return"}));
    ASSERT_GE(run.WaitEvent("event 15 1 ", before), 0) << run.Log();
    std::string wrong = "never captured";
    WaitUntil(
        [&] {
            wrong = Probes(x_->Capture(0), c.fit ? QuadrantProbes(0, 0, 1024, 768, false, 1024, 768)
                                                 : QuadrantProbes(32, 24, 960, 720, true, 1024, 768));
            return wrong.empty();
        },
        4000);
    EXPECT_EQ(wrong, "") << "full screen";
    const unsigned long full = x_->FindWindow(kTitle);
    x_->Focus(full);
    before = run.Events().size();
    ASSERT_TRUE(Xdo({"key", "alt+Return"}));
    ASSERT_GE(run.WaitEvent("event 15 1 ", before), 0) << run.Log();
    // Back in a window of the size the player left it at (maximised again where it was),
    // the frame placed as before.
    const unsigned long again = x_->FindWindow(kTitle);
    ASSERT_NE(again, 0u);
    const FramePlace back = PlaceFrame(c.fit ? ScaleMode::kFit : ScaleMode::kInteger, kW, kH, last_w, last_h);
    EXPECT_EQ(WaitWindowShows(again, last_w, last_h,
                              QuadrantProbes(back.x, back.y, back.width, back.height, !c.fit, last_w, last_h)),
              "")
        << "back in a window";
    EXPECT_NE(run.Log().find(c.window_manager ? "> window maximised again after the video restart"
                                               : "> window 500x400 (its size before the video restart;"),
              std::string::npos)
        << run.Log();
    run.Touch("quit.now");
    EXPECT_EQ(run.Wait().exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, VideoScaledCases,
                         ::testing::Values(ScaledCase{"SoftwareInteger", false, false, false},
                                           ScaledCase{"OpenGLFit", true, false, true},
                                           ScaledCase{"SoftwareFitOpenbox", false, true, true},
                                           ScaledCase{"OpenGLIntegerOpenbox", true, true, false}),
                         [](const ::testing::TestParamInfo<ScaledCase>& i) { return i.param.name; });

// The first size on a 3840 x 2160 screen (no window manager: the usable area is the
// screen): automatic is the largest multiple within 85 % (160 x 120: 15x, 2400 x 1800),
// 1 the game's size, 3 three times it.
TEST_F(VideoScaled, WindowScaleChoosesTheFirstSizeOnALargeScreen) {
    Start(3840, 2160, false);
    struct Case {
        const char* setting;
        int32_t w, h;
        const char* line;
    } cases[] = {
        {"0", 2400, 1800, "> window 2400x1800: 15x the game's 160x120 (usable desktop 3840x2160, automatic, within 85 % of it)"},
        {"1", 160, 120, "> window 160x120: 1x the game's 160x120 (usable desktop 3840x2160, window_scale 1)"},
        {"3", 480, 360, "> window 480x360: 3x the game's 160x120 (usable desktop 3840x2160, window_scale)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("window_scale ") + k.setting);
        GameRun run("frame_period_ms 10\n", std::string("log_to_file 1\nwindow_scale ") + k.setting + "\n", Env());
        ASSERT_EQ(run.WaitReady(0)["windowed"], 1) << run.Log();
        const unsigned long window = x_->FindWindow(kTitle);
        ASSERT_NE(window, 0u);
        const XWindowGeometry g = x_->Geometry(window);
        EXPECT_EQ(g.width, k.w);
        EXPECT_EQ(g.height, k.h);
        EXPECT_EQ(g.x, (3840 - k.w) / 2) << "centred";
        EXPECT_NE(run.Log().find(k.line), std::string::npos) << run.Log();
        run.Touch("quit.now");
        EXPECT_EQ(run.Wait().exit_code, 0);
    }
}

}  // namespace

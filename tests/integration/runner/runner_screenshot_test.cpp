// The screenshot key in both back-ends: the demo under quola-run, F12 tapped before a
// frame; the screenshot must be exactly the frame quola-run captured, and quola.ini's
// screenshot_key chooses another key or none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "integration/process.h"
#include "runner/image.h"
#include "runner_process.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

struct Backend {
    const char* name;
    const char* video;
    std::vector<std::string> env;
};

// A copy of the demo's folder with a quola.ini of our own.
void CopyDemo(const GameFolder& folder, const std::string& ini) {
    CopyDemoInto(DEMO_DIR, folder);
    folder.Write("quola.ini", ini);
}

TEST(RunnerScreenshot, TheKeyWritesThePresentedFrameInBothBackEnds) {
    const Backend backends[] = {
        {"software", "software", {"SDL_VIDEODRIVER=dummy", "QUOLA_DEMO_GL=0"}},
        {"opengl", "auto", {"SDL_VIDEODRIVER=offscreen", "QUOLA_DEMO_GL=1"}},
    };
    for (const Backend& b : backends) {
        SCOPED_TRACE(b.name);
        GameFolder g;
        CopyDemo(g, "log_to_file 1\n");
        g.Write("keys.txt", "3 tap F12\n5 tap F12\n");
        RunnerResult r = RunRunner(g.path(),
                                   {"--video", b.video, "--fast", "--frames", "6", "--frame-time", "16", "--input",
                                    g.File("keys.txt"), "--capture-frames", "3,5", "--out", g.File("out"), g.path()},
                                   b.env);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const std::string log = g.ReadText("logs/quo_0001.log");
        if (std::string(b.name) == "opengl") {
            ASSERT_NE(log.find("<= GL init ok"), std::string::npos) << log;
        }
        EXPECT_NE(log.find("> screenshot 'screenshots/quo_0001.png' (640x480)\n"), std::string::npos) << log;
        EXPECT_NE(log.find("> screenshot 'screenshots/quo_0002.png' (640x480)\n"), std::string::npos) << log;
        for (const auto& [shot, frame] : {std::pair{"quo_0001.png", "frame_000003.png"}, {"quo_0002.png", "frame_000005.png"}}) {
            Image taken, captured;
            std::string error;
            ASSERT_TRUE(LoadPng(g.File(std::string("screenshots/") + shot), taken, error)) << error;
            ASSERT_TRUE(LoadPng(g.File(std::string("out/") + frame), captured, error)) << error;
            EXPECT_EQ(taken.width, 640);
            EXPECT_TRUE(taken.pixels == captured.pixels) << shot << " differs from " << frame;
        }
    }
}

// In a 1000 x 700 window (2x would not fit; 1x with bars in integer mode): the screenshot
// is the game's own 640 x 480 frame, or with screenshot_scaled 1 the whole window with the
// frame in its middle and black bars, in both back-ends.
TEST(RunnerScreenshot, ScreenshotScaledWritesWhatTheWindowShows) {
    const Backend backends[] = {
        {"software", "software", {"SDL_VIDEODRIVER=dummy", "QUOLA_DEMO_GL=0"}},
        {"opengl", "auto", {"SDL_VIDEODRIVER=offscreen", "QUOLA_DEMO_GL=1"}},
    };
    for (const Backend& b : backends)
        for (const bool scaled : {false, true}) {
            SCOPED_TRACE(std::string(b.name) + (scaled ? " scaled" : " the game's frame"));
            GameFolder g;
            CopyDemo(g, std::string("log_to_file 1\nscale_mode fit\nscreenshot_scaled ") + (scaled ? "1" : "0") + "\n");
            g.Write("keys.txt", "3 tap F12\n");
            RunnerResult r = RunRunner(g.path(),
                                       {"--video", b.video, "--fast", "--frames", "4", "--frame-time", "16", "--input",
                                        g.File("keys.txt"), "--window-size", "1000x700", "--capture-frames", "3", "--out",
                                        g.File("out"), g.path()},
                                       b.env);
            ASSERT_EQ(r.exit_code, 0) << r.output;
            Image taken, captured;
            std::string error;
            ASSERT_TRUE(LoadPng(g.File("screenshots/quo_0001.png"), taken, error)) << error;
            ASSERT_TRUE(LoadPng(g.File("out/frame_000003.png"), captured, error)) << error;
            EXPECT_EQ(captured.width, 640) << "captures stay the game's frame";
            if (!scaled) {
                EXPECT_TRUE(taken.pixels == captured.pixels);
                continue;
            }
            // Fit: 933 x 700 at x 33; the bars black, the frame's middle filtered from its own.
            ASSERT_EQ(taken.width, 1000);
            ASSERT_EQ(taken.height, 700);
            EXPECT_EQ(taken.pixels[350 * 1000 + 10] & 0xFFFFFFu, 0u);
            EXPECT_EQ(taken.pixels[350 * 1000 + 990] & 0xFFFFFFu, 0u);
            EXPECT_NE(taken.pixels[350 * 1000 + 500] & 0xFFFFFFu, 0u);
        }
}

TEST(RunnerScreenshot, TheKeyIsChosenInQuolaIni) {
    struct Case {
        const char* ini;
        const char* keys;
        int shots;
    };
    const Case cases[] = {
        {"screenshot_key F5\n", "2 tap F12\n3 tap F5\n", 1},
        {"screenshot_key none\n", "2 tap F12\n", 0},
        // Held down over several frames (auto-repeat included), a key takes one picture.
        {"", "2 key_down F12\n3 key_down F12\n4 key_up F12\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        GameFolder g;
        CopyDemo(g, std::string("log_to_file 1\n") + c.ini);
        g.Write("keys.txt", c.keys);
        RunnerResult r = RunRunner(g.path(), {"--video", "software", "--fast", "--frames", "5", "--input",
                                              g.File("keys.txt"), g.path()},
                                   {"SDL_VIDEODRIVER=dummy", "QUOLA_DEMO_GL=0"});
        ASSERT_EQ(r.exit_code, 0) << r.output;
        int shots = 0;
        if (fs::is_directory(g.File("screenshots")))
            for ([[maybe_unused]] const auto& e : fs::directory_iterator(g.File("screenshots"))) ++shots;
        EXPECT_EQ(shots, c.shots);
    }
}

// A screenshot that does not fit on the disk leaves no file and says so on the console;
// the run goes on.
TEST(RunnerScreenshot, OnAFullDiskTheConsoleSaysNoScreenshotWasWritten) {
    GameFolder g;
    CopyDemo(g, "log_to_file 1\n");
    g.Write("keys.txt", "2 tap F12\n");
    fs::create_directories(g.File("screenshots"));
    if (!TestMountSmallDisk(g.File("screenshots"), 4)) GTEST_SKIP() << "no small disk can be mounted here";
    RunnerResult r = RunRunner(g.path(), {"--video", "software", "--fast", "--frames", "4", "--input",
                                          g.File("keys.txt"), g.path()},
                               {"SDL_VIDEODRIVER=dummy", "QUOLA_DEMO_GL=0"});
    const bool empty = fs::is_empty(g.File("screenshots"));
    TestUnmount(g.File("screenshots"));
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(empty);
    const std::string log = g.ReadText("logs/quo_0001.log");
    EXPECT_NE(log.find("ERROR: no screenshot written to 'screenshots/quo_0001.png': No space left on device\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("> screenshot '"), std::string::npos) << log;
}

}  // namespace

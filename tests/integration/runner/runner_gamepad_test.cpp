// The scripted game controller under quola-run: the demo sees it plugged in, moves its
// square with the left stick and the d-pad, and a pad event after the unplug is a
// logged warning.
#include <gtest/gtest.h>

#include <string>

#include "integration/process.h"
#include "runner_process.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(RunnerGamepad, TheDemoMovesItsSquareWithTheScriptedPad) {
    GameFolder g;
    CopyDemoInto(DEMO_DIR, g);
    g.Write("quola.ini", "log_to_file 1\n");
    // 10 frames at full tilt right (4 pixels each), then 5 frames of d-pad down.
    g.Write("pad.txt",
            "2 pad_connect\n"
            "4 pad_axis leftx 1\n"
            "14 pad_axis leftx 0\n"
            "16 pad_down dpdown\n"
            "21 pad_up dpdown\n"
            "24 pad_tap a\n"
            "26 pad_disconnect\n"
            "28 pad_down a\n");
    const RunnerResult r = RunRunner(g.path(), {"--video", "software", "--fast", "--frames", "30", "--input",
                                                g.File("pad.txt"), g.path()},
                                     {"SDL_VIDEODRIVER=dummy", "QUOLA_DEMO_GL=0"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string log = g.ReadText("logs/quo_0001.log");
    EXPECT_TRUE(Has(log, "demo: controller 0: Scripted Pad")) << log;
    EXPECT_TRUE(Has(log, "the square at 340, 320\n")) << log;
    EXPECT_TRUE(Has(log, "WARNING: quola-run: input script line 8: no scripted pad is plugged in")) << log;
}

}  // namespace

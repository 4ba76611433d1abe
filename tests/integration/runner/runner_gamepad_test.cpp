// The scripted game controllers under quola-run: the demo sees one plugged in, moves
// its square with the left stick and the d-pad, and a pad event after the unplug is a
// logged warning; a second pad of its own number takes the next slot, and a pad plugged
// in twice is a warning.
#include <gtest/gtest.h>

#include <string>

#include "integration/process.h"
#include "runner_process.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The demo in software drawing with a pad script for frames frames; its log, empty when
// the run failed (reported).
std::string RunDemoWithPads(const std::string& script, const char* frames) {
    GameFolder g;
    CopyDemoInto(DEMO_DIR, g);
    g.Write("quola.ini", "log_to_file 1\n");
    g.Write("pad.txt", script);
    const RunnerResult r = RunRunner(g.path(), {"--video", "software", "--fast", "--frames", frames, "--input",
                                                g.File("pad.txt"), g.path()},
                                     {"SDL_VIDEODRIVER=dummy", "QUOLA_DEMO_GL=0"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return r.exit_code == 0 ? g.ReadText("logs/quo_0001.log") : "";
}

TEST(RunnerGamepad, TheDemoMovesItsSquareWithTheScriptedPad) {
    // 10 frames at full tilt right (4 pixels each), then 5 frames of d-pad down.
    const std::string log = RunDemoWithPads(
            "2 pad_connect\n"
            "4 pad_axis leftx 1\n"
            "14 pad_axis leftx 0\n"
            "16 pad_down dpdown\n"
            "21 pad_up dpdown\n"
            "24 pad_tap a\n"
            "26 pad_disconnect\n"
            "28 pad_down a\n",
        "30");
    EXPECT_TRUE(Has(log, "demo: controller 0: Scripted Pad")) << log;
    EXPECT_TRUE(Has(log, "the square at 340, 320\n")) << log;
    EXPECT_TRUE(Has(log, "WARNING: quola-run: input script line 8: scripted pad 0 is not plugged in\n")) << log;
}

// Two pads: the demo follows the first one connected, so once pad 0 is unplugged pad
// 1's stick moves the square (5 frames right: 300 to 320).
TEST(RunnerGamepad, ASecondScriptedPadIsAPadOfItsOwn) {
    const std::string log = RunDemoWithPads(
            "2 pad_connect\n"
            "2 pad_connect 1\n"
            "3 pad_connect 1\n"
            "4 pad_disconnect 0\n"
            "5 pad_disconnect 0\n"
            "6 pad_axis 1 leftx 1\n"
            "11 pad_axis 1 leftx 0\n",
        "14");
    EXPECT_TRUE(Has(log, "demo: controller 0: Scripted Pad\n")) << log;
    EXPECT_TRUE(Has(log, "demo: controller 1: Scripted Pad 1\n")) << log;
    EXPECT_TRUE(Has(log, "WARNING: quola-run: input script line 3: scripted pad 1 is plugged in already; the "
                         "pad_connect does nothing\n"))
        << log;
    EXPECT_TRUE(Has(log, "WARNING: quola-run: input script line 5: scripted pad 0 is not plugged in; the "
                         "pad_disconnect does nothing\n"))
        << log;
    EXPECT_TRUE(Has(log, "> gamepad 0 disconnected\n")) << log;
    EXPECT_FALSE(Has(log, "> gamepad 1 disconnected")) << log;
    EXPECT_TRUE(Has(log, "the square at 320, 300\n")) << log;
}

}  // namespace

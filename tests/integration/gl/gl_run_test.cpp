// The real quola binary with a module that asks for OpenGL: it runs on OpenGL where the
// window system offers it (the offscreen driver, or an X server when run under Xvfb),
// draws what the module reads back, survives ReInitVideo, and falls back to software
// under SDL's dummy driver, which has no OpenGL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "integration/process.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);) out.push_back(line);
    return out;
}

// Every wanted line appears, in this order, as a whole line of text.
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& wanted) {
    const std::vector<std::string> lines = Lines(text);
    size_t at = 0;
    for (const std::string& w : wanted) {
        while (at < lines.size() && lines[at] != w) ++at;
        if (at == lines.size()) return ::testing::AssertionFailure() << "missing (in order) '" << w << "' in:\n" << text;
        ++at;
    }
    return ::testing::AssertionSuccess();
}

struct GlGame {
    GameFolder folder;
    GlGame() {
        folder.CopyIn(GL_MODULE, "prog.dll");
        folder.Write("quola.ini", "log_to_file 1\nallow_3d_acceleration 1\n");
    }
    RunResult Run(const std::vector<std::string>& env = {}) {
        std::vector<std::string> all = {"QUOLA_MESSAGE_BOX_LOG=" + folder.File("boxes.txt"), "SDL_AUDIODRIVER=dummy"};
        all.insert(all.end(), env.begin(), env.end());
        return RunIn(folder, QUOLA_BIN, all);
    }
    std::string Log() const { return folder.ReadText("logs/quo_0001.log"); }
    std::string Out() const { return folder.ReadText("gl_out.txt"); }
};

// The driver this test runs with (ctest sets it): offscreen, or x11 under Xvfb.
std::string Driver() {
    const char* d = std::getenv("SDL_VIDEODRIVER");
    return d ? d : "offscreen";
}

TEST(GlRun, UseThreeDRunsOnOpenGLAndSurvivesReInitVideo) {
    GlGame g;
    const RunResult r = g.Run({"SDL_VIDEODRIVER=" + Driver()});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << g.Log();
    EXPECT_TRUE(InOrder(g.Log(), {"> [OK] OpenGL implementation detected", "GL implementation ok!", "<= GL init ok",
                                  "=> Prog init", "Creating GL PBuffer.", "Created pbuffer 32x16",
                                  "=> GL ReInitVideo 200x100x32 win:1 gl:1", "<= GL init ok"}));
    EXPECT_TRUE(InOrder(g.Out(), {"init gl_active=1 use_3d=1 targets=1",
                                  "frame 2 size 160x120 bitmap=FFFF0000 rotated=FFFF0000 target_top=FF00FF00 "
                                  "target_bottom=FFFF00FF background=FF0000FF",
                                  "reinit=1 gl_active=1",
                                  "frame 4 size 200x100 bitmap=FFFF0000 rotated=FFFF0000 target_top=FF00FF00 "
                                  "target_bottom=FFFF00FF background=FF0000FF",
                                  "shutdown reinit_events=2 first=0 second=1"}));
}

TEST(GlRun, DummyDriverFallsBackToSoftware) {
    GlGame g;
    const RunResult r = g.Run({"SDL_VIDEODRIVER=dummy"});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << g.Log();
    EXPECT_TRUE(InOrder(g.Log(), {"<= OpenGL implementation not detected", "<= DX5 InitDevice ok", "=> Prog init",
                                  "=> DX5 ReInitVideo 200x100x32 win:1 gl:0"}));
    EXPECT_TRUE(InOrder(g.Out(), {"init gl_active=0 use_3d=0 targets=0", "reinit=1 gl_active=0"}));
}

}  // namespace

// quola-run driving a known test module: exact pixels of captured frames, the timing
// of scripted input, golden comparison, the orderly end after --frames, exit codes,
// and a known tone in the captured sound.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "integration/process.h"
#include "runner/image.h"
#include "runner_process.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// Runs quola-run on a small module, each time in a game folder of its own, and judges it from
// outside: by exit code, printed output, the lines in module_out.txt and the files written. Game
// prepares the folder and makes the runs, while Pattern computes the picture that both the capture
// and the golden tests expect. For sound, ToneWav makes the input, LeftChannel decodes the
// captured file and ExpectTone measures it. Tests that must signal a process in mid-run call
// StartRunner themselves, then WaitRunner to collect the result.
constexpr int kW = 64, kH = 48;

// The test module's picture of frame n.
Image Pattern(int n) {
    Image img;
    img.width = kW;
    img.height = kH;
    // Pixels go row by row as 0xAARRGGBB. The largest products are 63 * 4 = 252 and 47 * 5 = 235,
    // so neither wraps and no two pixels of a frame are equal. Pixel (12, 7) of frame 3 is red 48,
    // green 35, blue 3: 0xFF302303.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            img.pixels.push_back(0xFF000000u | (static_cast<uint32_t>(x * 4 & 0xFF) << 16) |
                                 (static_cast<uint32_t>(y * 5 & 0xFF) << 8) | static_cast<uint32_t>(n & 0xFF));
    return img;
}

struct Game {
    GameFolder folder;
    explicit Game(const std::string& module_ini = "") {
        folder.CopyIn(RUNNER_TEST_MODULE, "prog.dll");
        folder.Write("quola.ini", "log_to_file 1\n");
        // Without settings no module.ini is written at all, so the module runs on its own
        // defaults.
        if (!module_ini.empty()) folder.Write("module.ini", module_ini);
    }
    RunnerResult Run(std::vector<std::string> args) {
        // The fixed options come first and the folder last, so a test passes only the options it
        // is about.
        std::vector<std::string> all = {"--headless", "--video", "software"};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back(folder.path());
        return RunRunner(folder.path(), all, {"SDL_VIDEODRIVER=dummy"});
    }
    // Read afresh at each call, so a test can poll it while the module is still running.
    std::string Out() const { return folder.ReadText("module_out.txt"); }
    std::string Path(const std::string& name) const { return folder.File(name); }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> LinesWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // rfind with position 0 matches only at the start of a line. Lines keep their order, so
    // comparing the result with a whole list also catches extra, missing and swapped lines.
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

TEST(RunnerCapture, FramesHoldTheModulesPixelsExactly) {
    Game g;
    // Every third frame gives 3 and 6, the list adds 2 and 5: four files, with 1 and 4 left out.
    RunnerResult r = g.Run({"--frames", "6", "--capture-every", "3", "--capture-frames", "2,5", "--out", g.Path("shots")});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(Contains(r.output, "frames: 4 written to")) << r.output;
    for (int n : {1, 4}) EXPECT_FALSE(fs::exists(g.Path("shots/frame_00000" + std::to_string(n) + ".png"))) << n;
    for (int n : {2, 3, 5, 6}) {
        Image got;
        std::string error;
        ASSERT_TRUE(LoadPng(g.Path("shots/frame_00000" + std::to_string(n) + ".png"), got, error)) << n << ": " << error;
        const Image want = Pattern(n);
        ASSERT_EQ(got.width, kW);
        ASSERT_EQ(got.height, kH);
        for (size_t i = 0; i < want.pixels.size(); ++i)
            ASSERT_EQ(got.pixels[i], want.pixels[i]) << "frame " << n << " pixel (" << i % kW << ", " << i / kW << ")";
    }
}

// A frame that cannot be written (a folder at its place; a full disk, where a disk of
// 4 KB can be mounted) is reported and the run ends with status 5; every file left in
// the folder is a whole picture.
TEST(RunnerCapture, FramesThatCannotBeWrittenEndTheRunWithStatus5) {
    {
        Game g;
        // A folder with the frame's name blocks that one file. Frames 1 and 3 must still be
        // written, which makes the count 2.
        fs::create_directories(g.Path("shots/frame_000002.png"));
        RunnerResult r = g.Run({"--frames", "3", "--capture-every", "1", "--out", g.Path("shots")});
        EXPECT_EQ(r.exit_code, 5) << r.output;
        EXPECT_TRUE(Contains(r.output, "frames: 2 written to")) << r.output;
        const std::string frame = fs::path(g.Path("shots/frame_000002.png")).lexically_normal().string();
        EXPECT_TRUE(Contains(r.output, "error: " + frame + ": ")) << r.output;
        EXPECT_TRUE(fs::is_directory(g.Path("shots/frame_000002.png")));
        // The failed frame must not leave its temporary file behind either.
        EXPECT_FALSE(fs::exists(g.Path("shots/frame_000002.png.tmp")));
        Image got;
        std::string error;
        EXPECT_TRUE(LoadPng(g.Path("shots/frame_000003.png"), got, error)) << error;
    }
    Game g;
    fs::create_directories(g.Path("shots"));
    // The skip leaves only the second half undone; the checks on the blocked frame above have
    // already counted.
    if (!TestMountSmallDisk(g.Path("shots"), 4)) GTEST_SKIP() << "no small disk can be mounted here";
    RunnerResult r = g.Run({"--frames", "40", "--capture-every", "1", "--out", g.Path("shots")});
    int64_t files = 0;
    // The files are counted and loaded while the disk is still mounted. Only EXPECT checks stand
    // between mount and unmount, because a failing ASSERT would return and leave the disk mounted.
    for (const fs::directory_entry& e : fs::directory_iterator(g.Path("shots"))) {
        ++files;
        Image got;
        std::string error;
        EXPECT_TRUE(LoadPng(e.path().string(), got, error)) << e.path() << ": " << error;
    }
    TestUnmount(g.Path("shots"));
    EXPECT_EQ(r.exit_code, 5) << r.output;
    EXPECT_LT(files, 40);
    EXPECT_TRUE(Contains(r.output, "frames: " + std::to_string(files) + " written to")) << r.output;
    // The error must name frame 40, the last one: a full disk does not stop the run at its first
    // failed frame.
    EXPECT_TRUE(Contains(r.output, "error: " + fs::path(g.Path("shots/frame_000040.png")).lexically_normal().string() +
                                       ": No space left on device"))
        << r.output;
    EXPECT_TRUE(Contains(r.output, "exit status 5 (capture failed)")) << r.output;
}

TEST(RunnerEnd, FramesNEndsInOrderWithTheModulesShutdown) {
    Game g;
    RunnerResult r = g.Run({"--frames", "7"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(Contains(r.output, ": 7 frames in ")) << r.output;
    EXPECT_TRUE(Contains(r.output, "ended after --frames")) << r.output;
    // Equality with a one-line list demands exactly one Shutdown, and after the right number of
    // frames.
    EXPECT_EQ(LinesWith(g.Out(), "shutdown"), std::vector<std::string>{"shutdown after 7 frames"}) << g.Out();
    // The engine went down in order too.
    EXPECT_TRUE(Contains(g.folder.ReadText("logs/quo_0001.log"), "-Shutdown Core")) << g.folder.ReadText("logs/quo_0001.log");
}

TEST(RunnerEnd, UntilQuitEndsWhenTheModuleQuits) {
    Game g("quit_at 4\n");
    // The timeout is only a bound, so a module that never quits cannot hold the test up.
    RunnerResult r = g.Run({"--until-quit", "--timeout", "15"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(Contains(r.output, ": 4 frames in ")) << r.output;
    EXPECT_TRUE(Contains(r.output, "ended by the module's Quit")) << r.output;
    EXPECT_EQ(LinesWith(g.Out(), "shutdown"), std::vector<std::string>{"shutdown after 4 frames"});
}

TEST(RunnerEnd, ExitCodesTellTheFailuresApart) {
    // 300 characters exceed the 255 that common file systems allow for a name. The table below
    // keeps a pointer into this string, so it must outlive the table.
    static const std::string kTooLong(300, 'g');
    // Each row is one run and the status it must end with: 1 for a command line that is refused, 2
    // for a module that does not start, 3 for the limit of --timeout. The report text shows that
    // the status came from the intended cause.
    struct Case {
        const char* what;
        std::string module_ini;
        bool remove_module;
        std::vector<std::string> args;
        int code;
        const char* report;
    };
    const Case cases[] = {
        {"missing module", "", true, {"--frames", "3"}, 2, "prog.dll was not loaded"},
        {"Init false", "init_result 0\n", false, {"--frames", "3"}, 2, "the module's Init returned false"},
        {"timeout", "", false, {"--timeout", "0.3"}, 3, "ended by --timeout"},
        {"unknown option", "", false, {"--frame", "3"}, 1, "unknown option --frame"},
        {"bad frame count", "", false, {"--frames", "0"}, 1, "--frames needs a whole number"},
        {"no capture target", "", false, {"--capture-every", "2"}, 1, "need --out DIR or --golden DIR"},
        // Refused at once, never read for ever.
        {"device as input script", "", false, {"--frames", "3", "--input", "/dev/zero"}, 1,
         "cannot read the input script /dev/zero: not a regular file (device)"},
        // A folder that cannot even be examined (a name too long for the file system)
        // is reported, not thrown out of quola-run.
        {"golden folder that cannot be examined", "", false, {"--golden", kTooLong}, 1, kTooLong.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g(c.module_ini);
        // Game's constructor has already copied the module in, so the missing module is made by
        // removing it again.
        if (c.remove_module) fs::remove(g.Path("prog.dll"));
        RunnerResult r = g.Run(c.args);
        // This is the test's own limit on the wait, not quola-run's --timeout, which ends with
        // status 3.
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, c.code) << r.output;
        EXPECT_TRUE(Contains(r.output, c.report)) << r.output;
    }
    // A timeout still ends in order: the module's Shutdown ran.
    Game g;
    RunnerResult r = g.Run({"--timeout", "0.3"});
    EXPECT_EQ(LinesWith(g.Out(), "shutdown").size(), 1u) << r.output;
}

TEST(RunnerEnd, AStuckFrameLoopIsEndedAtOnceAfterTheGrace) {
    // The module hangs in frame 2; the deadline must pass after that. On a machine so
    // busy that start-up and frame 1 take longer than the deadline, the run ends in
    // order instead (before the hang): then the same run is made with a longer one.
    struct Try {
        // The limit as given on the command line; report holds it as printed, with one decimal, so
        // "1" becomes "1.0 s".
        const char* seconds;
        const char* report;
    };
    // Frame 1 is named in each report because frame 2 hangs before it completes.
    const Try tries[] = {{"0.2", "timeout after 0.2 s at frame 1: the frame loop did not end"},
                         {"1", "timeout after 1.0 s at frame 1: the frame loop did not end"},
                         {"4", "timeout after 4.0 s at frame 1: the frame loop did not end"}};
    bool hung = false;
    for (const Try& t : tries) {
        SCOPED_TRACE(t.seconds);
        Game g("hang_at 2\n");
        RunnerResult r = g.Run({"--timeout", t.seconds});
        ASSERT_FALSE(r.timed_out) << r.output;
        // The module's own line decides which of the two ends this was, since the exit status
        // alone cannot: --timeout gives 3 in both cases.
        if (LinesWith(g.Out(), "frame 2: hanging").empty()) {
            // Not stuck: the deadline came first and the end was the orderly one.
            EXPECT_EQ(LinesWith(g.Out(), "shutdown").size(), 1u) << g.Out() << r.output;
            continue;
        }
        hung = true;
        EXPECT_EQ(r.exit_code, 3) << r.output;
        EXPECT_TRUE(Contains(r.output, t.report)) << r.output;
        // A stuck loop never gets back to a point where Shutdown could be called, so its absence
        // is expected here.
        EXPECT_TRUE(LinesWith(g.Out(), "shutdown").empty()) << g.Out();
        break;
    }
    // Three orderly ends in a row would pass each check above without testing the hang, so that
    // counts as a failure.
    EXPECT_TRUE(hung) << "the module never reached its hanging frame before the deadline";
}

TEST(RunnerEnd, ClosingTheWindowEndsTheRunWithoutShutdown) {
    Game g;
    const std::string out = g.Path("runner_output.txt");
    const int pid = StartRunner(g.folder.path(), {"--headless", "--video", "software", g.folder.path()}, out,
                                {"SDL_VIDEODRIVER=dummy"});
    ASSERT_GT(pid, 0);
    // Wait for frames; SDL turns the termination signal into the window's close.
    for (int i = 0; i < 400 && !Contains(g.Out(), "init: 1"); ++i) usleep(10000);
    // The line waited for is about init; another 100 ms lets the frame loop get under way before
    // the signal.
    usleep(100000);
    ASSERT_TRUE(EndRunner(pid));
    // EndRunner only sends the request; the process must still be collected here, and its output
    // is read after it has ended.
    RunnerResult r = WaitRunner(pid, out, 20000);
    // Closing the window counts as a normal end, so the status is 0 although the module's Shutdown
    // is not called.
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(Contains(r.output, "ended by closing the window (no Shutdown)")) << r.output;
    EXPECT_TRUE(LinesWith(g.Out(), "shutdown").empty()) << g.Out();
}

TEST(RunnerEnd, ACrashedSessionIsReportedWithItsSignalFrameAndLogs) {
    // The fault comes inside frame 3, so the reports name frame 3 but only 2 completed frames.
    Game g("crash_at 3\n");
    RunnerResult r = g.Run({"--frames", "10"});
    ASSERT_FALSE(r.timed_out) << r.output;
    // Status 6 covers a crash as well as a kill; the word in brackets on the last line tells them
    // apart.
    EXPECT_EQ(r.exit_code, 6) << r.output;
    EXPECT_TRUE(Contains(r.output, "[FATAL] crash: signal 11 (SIGSEGV) in the module's Frame at frame 3\n")) << r.output;
    EXPECT_TRUE(Contains(r.output, "the session crashed: signal 11 (SIGSEGV) in the module's Frame at frame 3 (2 frames completed)"))
        << r.output;
    const std::string logs = g.folder.path() + "/logs/";
    EXPECT_TRUE(Contains(r.output, "quola-run: logs: " + logs + "stdout.txt, " + logs + "stderr.txt, " + logs + "quo_0001.log\n"))
        << r.output;
    EXPECT_TRUE(Contains(r.output, "quola-run: exit status 6 (crashed)")) << r.output;
}

TEST(RunnerEnd, AKilledSessionIsReportedWithTheLastFrameReached) {
    // The hang holds the session at a known place: frame 1 is complete and frame 2 never will be,
    // so the report after the kill can be checked exactly.
    Game g("hang_at 2\n");
    const std::string out = g.Path("runner_output.txt");
    const int pid = StartRunner(g.folder.path(), {"--headless", "--video", "software", g.folder.path()}, out,
                                {"SDL_VIDEODRIVER=dummy"});
    ASSERT_GT(pid, 0);
    // Polls for up to 4 seconds (400 times 10 ms) until the module says that it hangs.
    for (int i = 0; i < 400 && !Contains(g.Out(), "hanging"); ++i) usleep(10000);
    // The session runs in quola-run's child process.
    const int session_pid = SessionProcessOf(pid);
    ASSERT_GT(session_pid, 0);
    // Only the child is killed. quola-run itself must live on to notice the death and report it.
    ASSERT_TRUE(KillProcess(session_pid));
    RunnerResult r = WaitRunner(pid, out, 20000);
    EXPECT_EQ(r.exit_code, 6) << r.output;
    // The cause is worded per platform: a signal on POSIX, an exit code on Windows.
    EXPECT_TRUE(Contains(r.output, std::string("the session was killed ") + kKilledSessionCause + " after frame 1"))
        << r.output;
    EXPECT_TRUE(Contains(r.output, "quola-run: exit status 6 (killed)")) << r.output;
}

TEST(RunnerInput, ScriptedEventsReachTheModuleBeforeTheirFrame) {
    Game g;
    // The tap for frame 1 stands after the lines for frames 5 and 6, so the script also shows that
    // events go by frame number and not by their place in the file.
    g.folder.Write("keys.txt",
                   "# frame event arguments\n"
                   "5 key_down A\n"
                   "5 char a\n"
                   "6 key_up A\n"
                   "1 tap B          # down in frame 1, up in frame 2\n"
                   "7 move 10 20\n"
                   "8 click right\n"
                   "9 wheel -1 3 4\n"
                   "10 text hi\n"
                   "11 key_down Alt  # Alt goes alone without an event; X goes as a system key\n"
                   "11 key_down X\n"
                   "12 key_up X      # the release of an Alt chord is silent\n"
                   "12 key_up Alt\n");
    RunnerResult r = g.Run({"--frames", "12", "--input", g.Path("keys.txt")});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string out = g.Out();
    // A tap or click is released one frame after its press. The click has no position of its own
    // and happens where the move of frame 7 left the pointer, at 10 20. The wheel line first moves
    // the pointer to 3 4, then turns one notch down, which is -120. Text arrives as one char event
    // per letter: 104 and 105 for "hi".
    const std::vector<std::string> want = {
        "frame 1: key_down 66", "frame 1: polled 66 down", "frame 2: key_up 66",
        "frame 5: key_down 65", "frame 5: char 97",        "frame 5: polled 65 down",
        "frame 6: key_up 65",   "frame 7: move 10 20",     "frame 8: button_down 511 at 10 20",
        "frame 9: button_up 511 at 10 20", "frame 9: move 3 4", "frame 9: wheel -120 at 3 4",
        "frame 10: char 104",   "frame 10: char 105",
        "frame 11: key_down 88", "frame 11: polled 88 down",
    };
    // The comparison takes in all lines of all frames, so it also proves that nothing was reported
    // in frames 3, 4 and 12, the last being where the Alt chord is released.
    EXPECT_EQ(LinesWith(out, "frame "), want) << out;
}

TEST(RunnerInput, EventsAfterTheLastFrameAreReported) {
    Game g;
    // The tap at frame 2 is over in frame 3, within the run. The one at frame 50 is a press and a
    // release, hence 2 events not delivered.
    g.folder.Write("keys.txt", "2 tap A\n50 tap B\n");
    RunnerResult r = g.Run({"--frames", "4", "--input", g.Path("keys.txt")});
    // Undelivered events are only reported; they do not make the run fail.
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(Contains(r.output, "input: 2 events were not delivered (the first for frame 50)")) << r.output;
}

TEST(RunnerGolden, ComparisonFailsOnOneChangedPixelAndHonoursTheTolerance) {
    struct Case {
        const char* what;
        int changed_by;    // blue of pixel (12, 7) in the golden of frame 3
        int tolerance;
        bool drop_golden;  // no golden for frame 4
        int code;
        const char* report;
    };
    // The 3072 pixels are 64 * 48. A difference equal to the tolerance passes and one step more
    // fails: 40 passes at 40 and fails at 39.
    const Case cases[] = {
        {"identical", 0, 0, false, 0, "2 frames compared"},
        {"one pixel", 40, 0, false, 4, "frame_000003.png: 1 of 3072 pixels differ, max difference 40, first at (12, 7)"},
        {"within tolerance", 40, 40, false, 0, ": 0 differ"},
        {"just beyond tolerance", 40, 39, false, 4, "1 differ"},
        {"missing golden", 0, 0, true, 4, "frame_000004.png: no golden picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g;
        fs::create_directories(g.Path("golden"));
        std::string error;
        Image three = Pattern(3);
        // Index 7 * 64 + 12 = 460. Blue there is 3 in frame 3, and 3 + 40 = 43 stays within its
        // byte, so no other channel changes.
        if (c.changed_by) three.pixels[7 * kW + 12] += static_cast<uint32_t>(c.changed_by);
        ASSERT_TRUE(SavePng(g.Path("golden/frame_000003.png"), three, error)) << error;
        ASSERT_TRUE(SavePng(g.Path("golden/frame_000004.png"), Pattern(4), error)) << error;
        std::vector<std::string> args = {"--frames", "5", "--golden", g.Path("golden"), "--capture-frames", "3,4"};
        // Both goldens are written first and one is taken away again, so frame 3 still matches and
        // the failure comes from frame 4 alone.
        if (c.drop_golden) fs::remove(g.Path("golden/frame_000004.png"));
        if (c.tolerance) {
            args.push_back("--tolerance");
            args.push_back(std::to_string(c.tolerance));
        }
        RunnerResult r = g.Run(args);
        EXPECT_EQ(r.exit_code, c.code) << r.output;
        EXPECT_TRUE(Contains(r.output, c.report)) << r.output;
        // A changed pixel beyond the tolerance is the one red pixel of the difference image.
        const std::string diff_path = g.Path("golden-diff/frame_000003.diff.png");
        // The difference image appears in the two rows where 40 exceeds the tolerance. In the row
        // without a golden for frame 4 this still looks at frame 3, which is identical and gets
        // none.
        EXPECT_EQ(fs::exists(diff_path), c.changed_by > c.tolerance);
        if (fs::exists(diff_path)) {
            // Named with the system's own separators.
            EXPECT_TRUE(Contains(r.output, "differences in red: " + fs::path(diff_path).make_preferred().string()))
                << r.output;
            Image diff, frame;
            ASSERT_TRUE(LoadPng(diff_path, diff, error)) << error;
            ASSERT_TRUE(LoadPng(g.Path("golden-diff/frame_000003.png"), frame, error)) << error;
            // The picture beside the difference image is the one the run produced, not the altered
            // golden.
            EXPECT_EQ(frame.pixels, Pattern(3).pixels);
            ASSERT_EQ(diff.pixels.size(), static_cast<size_t>(kW * kH));
            // Comparing the two conditions for each pixel fails on a red pixel in a wrong place as
            // well as on a missing one.
            for (size_t i = 0; i < diff.pixels.size(); ++i)
                EXPECT_EQ(diff.pixels[i] == 0xFFFF0000u, i == 7u * kW + 12u) << "pixel " << i;
        }
    }
}

TEST(RunnerGolden, WithoutCaptureOptionsTheGoldenFramesAreCompared) {
    Game g;
    fs::create_directories(g.Path("golden"));
    std::string error;
    ASSERT_TRUE(SavePng(g.Path("golden/frame_000002.png"), Pattern(2), error)) << error;
    Image wrong = Pattern(6);
    // Pixel 0 of frame 6 is 0xFF000006; flipping its red bits turns 0 into 255, the largest
    // difference a channel can have.
    wrong.pixels[0] ^= 0x00FF0000u;
    ASSERT_TRUE(SavePng(g.Path("golden/frame_000006.png"), wrong, error)) << error;
    RunnerResult r = g.Run({"--frames", "8", "--golden", g.Path("golden")});
    EXPECT_EQ(r.exit_code, 4) << r.output;
    // The names of the golden files choose the frames: 2 and 6 out of the 8 that run.
    EXPECT_TRUE(Contains(r.output, "2 frames compared")) << r.output;
    EXPECT_TRUE(Contains(r.output, "frame_000006.png: 1 of 3072 pixels differ, max difference 255, first at (0, 0)"))
        << r.output;
    // A golden frame the run never reaches is a difference, not a pass.
    RunnerResult short_run = g.Run({"--frames", "3", "--golden", g.Path("golden")});
    // Frame 2 is reached and matches, so the status 4 comes only from frame 6, which lies beyond
    // the 3 frames of this run.
    EXPECT_EQ(short_run.exit_code, 4) << short_run.output;
    EXPECT_TRUE(Contains(short_run.output, "frame_000006.png: frame not reached")) << short_run.output;
}

// ---- sound ----

void Put16(std::string& s, uint16_t v) {
    // Low byte first, as WAV files need it on any machine: 44100 (0xAC44) goes out as 44 AC.
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// One second of a mono 16-bit sine at 44100 Hz.
std::string ToneWav(double hz, double amplitude) {
    const uint32_t frames = 44100;
    std::string s = "RIFF";
    // The RIFF size leaves out its own field and the tag before it: 36 bytes of remaining header
    // plus 88200 of samples.
    Put32(s, 36 + frames * 2);
    s += "WAVEfmt ";
    // The format chunk has 16 bytes: PCM (1), one channel, the rate, 44100 * 2 = 88200 bytes a
    // second, 2 bytes a frame and 16 bits a sample.
    Put32(s, 16);
    Put16(s, 1);
    Put16(s, 1);
    Put32(s, 44100);
    Put32(s, 88200);
    Put16(s, 2);
    Put16(s, 16);
    s += "data";
    Put32(s, frames * 2);
    // The amplitude must not exceed 32767, the limit of a 16-bit sample. A whole number of hertz
    // fills the second with whole periods, so the file can be looped without a jump.
    for (uint32_t i = 0; i < frames; ++i)
        Put16(s, static_cast<uint16_t>(static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / 44100.0)))));
    return s;
}

uint32_t Get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    // Starts at the highest byte and shifts it up. There is no bounds check here; LeftChannel
    // makes sure of 44 bytes before its first call.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    return v;
}

// The left channel of a 16-bit stereo WAV written by quola-run, its header checked.
std::vector<double> LeftChannel(const std::string& wav) {
    std::vector<double> left;
    EXPECT_GE(wav.size(), 44u);
    // A function that returns a value cannot use ASSERT, so the short file is reported by EXPECT
    // and then left by hand, before the header is read.
    if (wav.size() < 44) return left;
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Get32(wav, 24), 44100u);           // rate
    // The field has 16 bits but Get32 reads 32, so the mask drops the start of the rate that
    // follows it.
    EXPECT_EQ(Get32(wav, 22) & 0xFFFFu, 2u);     // channels
    EXPECT_EQ(Get32(wav, 34) & 0xFFFFu, 16u);    // bits
    EXPECT_EQ(Get32(wav, 40), wav.size() - 44);  // data bytes
    // A stereo frame has 4 bytes, of which the first 2 are the left sample. The bytes are joined
    // unsigned and the sign comes back with int16_t: 80 C1 is 0xC180, which is -16000.
    for (size_t at = 44; at + 4 <= wav.size(); at += 4)
        left.push_back(static_cast<int16_t>(static_cast<uint8_t>(wav[at]) | (static_cast<uint8_t>(wav[at + 1]) << 8)));
    return left;
}

// The tone of tone.wav (1000 Hz, amplitude 16000) in 200 ms from 50 ms after it starts.
void ExpectTone(const std::vector<double>& left) {
    // The silence before the tone varies with the start of the sound, so the stretch is measured
    // from the first sample that reaches 1000.
    size_t begin = 0;
    while (begin < left.size() && std::fabs(left[begin]) < 1000.0) ++begin;
    begin += 2205;  // 50 ms in
    const size_t end = begin + 8820;  // 200 ms
    // When no sample is loud enough, begin has run to the end and this check fails before anything
    // is read out of range.
    ASSERT_LE(end, left.size()) << "the tone starts too late or not at all";
    double sum_sq = 0.0;
    int crossings = 0;
    for (size_t i = begin; i < end; ++i) {
        sum_sq += left[i] * left[i];
        if (i > begin && (left[i - 1] < 0.0) != (left[i] < 0.0)) ++crossings;
    }
    const double rms = std::sqrt(sum_sq / static_cast<double>(end - begin));
    // A sine changes sign twice a period. 200 ms at 1000 Hz give about 400 changes: 400 / 2 / 0.2
    // = 1000. One change more or less shifts the result by 2.5 Hz, well inside the allowed 15.
    const double hz = crossings / 2.0 / 0.2;
    EXPECT_NEAR(hz, 1000.0, 15.0);
    // The effective value of a sine is its amplitude divided by the root of 2, here about 11314,
    // with 10 percent allowed either way.
    EXPECT_NEAR(rms, 16000.0 / std::sqrt(2.0), 16000.0 / std::sqrt(2.0) * 0.1);
}

TEST(RunnerAudio, AKnownToneIsCapturedAtItsFrequencyAndLevel) {
    Game g;
    g.folder.Write("tone.wav", ToneWav(1000.0, 16000.0));
    RunnerResult r = g.Run({"--frames", "60", "--audio-out", g.Path("out/sound.wav")});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(Contains(g.Out(), "init: tone 1")) << g.Out();
    // The intermediate raw file must be gone once the WAV is finished.
    EXPECT_FALSE(fs::exists(g.Path("out/sound.wav.raw")));
    const std::vector<double> left = LeftChannel(g.folder.Read("out/sound.wav"));
    // About 0.6 s of output; analyse the stretch where the tone plays.
    ASSERT_GT(left.size(), 44100u * 3 / 10) << "only " << left.size() << " frames";
    // It needs 11025 samples from the start of the tone (2205 + 8820), so in 0.6 s of output the
    // tone may begin up to about 0.35 s in.
    ExpectTone(left);
}

// --fast: the module is handed the frame time, and the sound holds exactly the time of
// the frames that ran (a second of the looped tone in 100 frames of 10 ms, or of the
// module's own 10 ms period), however quickly they ran.
TEST(RunnerAudio, FastRunsKeepFrameTimeAndSoundInStep) {
    struct Case {
        std::vector<std::string> timing;
        int frames;
        int elapsed_ms;
    };
    // Both rows come to one second: 40 * 25 ms and 100 * 10 ms. The second gives no --frame-time,
    // so the step is the module's own period.
    const Case cases[] = {{{"--frame-time", "25"}, 40, 25}, {{}, 100, 10}};
    for (const Case& c : cases) {
        Game g("report_elapsed 1\n");
        g.folder.Write("tone.wav", ToneWav(1000.0, 16000.0));
        std::vector<std::string> args = {"--fast", "--frames", std::to_string(c.frames), "--audio-out",
                                         g.Path("out/sound.wav")};
        args.insert(args.end(), c.timing.begin(), c.timing.end());
        RunnerResult r = g.Run(args);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const std::vector<std::string> elapsed = LinesWith(g.Out(), "frame ");
        // One line per frame, so a frame that reported nothing cannot slip past the loop below.
        ASSERT_EQ(elapsed.size(), static_cast<size_t>(c.frames)) << g.Out();
        for (const std::string& line : elapsed)
            EXPECT_TRUE(Contains(line, ": elapsed " + std::to_string(c.elapsed_ms) + " ms")) << line;
        const std::vector<double> left = LeftChannel(g.folder.Read("out/sound.wav"));
        // An exact count is possible because the sound follows the frame time and not the clock:
        // one second is 44100 samples.
        EXPECT_EQ(left.size(), 44100u);
        // A failed ASSERT inside the helper ends only the helper; the checks below run regardless
        // and look for an empty result themselves.
        ExpectTone(left);
        // The tone plays from the first sample: Init started it before frame 1.
        ASSERT_FALSE(left.empty());
        // A period is 44.1 samples, so sample 11 lies a quarter of the way in, near the first
        // peak. Even a short delay before the tone would leave it silent.
        EXPECT_GT(std::fabs(left[11]), 1000.0);
    }
}

}  // namespace

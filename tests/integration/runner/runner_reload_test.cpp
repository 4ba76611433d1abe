// Hot reload under a running quola-run with developer_mode 1: a broken build leaves the
// running module alone, a good one takes over with the state handed across and the
// host's records at the same addresses, pointers into the old module go back to the
// host's own, a new build's crash or refusal is its own, the pads connected come to the
// new build as connect events, and without developer mode nothing is watched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "integration/process.h"
#include "runner/image.h"
#include "runner_process.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Waits up to seconds for a file of the folder to hold part.
bool WaitFor(const GameFolder& g, const std::string& file, const std::string& part, int seconds = 15) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(g.File(file)) && Has(g.ReadText(file), part)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Puts a new prog.dll in place the way a build does: written beside it, renamed over it.
void Install(const GameFolder& g, const std::string& from_file, const std::string& contents = "") {
    const std::string temp = g.File("prog.dll.new");
    if (from_file.empty()) g.Write("prog.dll.new", contents);
    else fs::copy_file(from_file, temp, fs::copy_options::overwrite_existing);
    fs::rename(temp, g.File("prog.dll"));
}

// Writes a new prog.dll over the old file's own bytes, as a plain copy does.
void InstallInPlace(const GameFolder& g, const std::string& from_file) {
    std::ifstream in(from_file, std::ios::binary);
    std::ofstream out(g.File("prog.dll"), std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
}

// Generation 1 of the reload module in the folder, started under quola-run (real time,
// at most frames frames); returns the process id.
int StartGeneration1(const GameFolder& g, bool developer_mode, const std::string& frames = "3000",
                     const std::vector<std::string>& env = {}) {
    g.CopyIn(RELOAD_MODULE_1, "prog.dll");
    g.Write("quola.ini", developer_mode ? "developer_mode 1\nlog_to_file 1\n" : "log_to_file 1\n");
    return StartRunner(g.path(), {"--headless", "--video", "software", "--frames", frames, g.path()},
                       g.File("runner.txt"), env);
}

// Generation 1 in developer mode, replaced by build once it runs; the run to its end.
RunnerResult RunAndReplaceWith(const GameFolder& g, const std::string& build) {
    const int pid = StartGeneration1(g, true);
    EXPECT_TRUE(WaitFor(g, "module_out.txt", "gen 1 frame 20")) << g.ReadText("module_out.txt");
    Install(g, build);
    return WaitRunner(pid, g.File("runner.txt"), 30000);
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(RunnerHotReload, ABrokenBuildLeavesTheModuleAndAGoodOneTakesOverWithItsState) {
    GameFolder g;
    // A temporary folder of this run's own, so the copies of other runs going on
    // meanwhile are not counted.
    const std::string temp = g.File("tmp");
    fs::create_directories(temp);
    const int pid = StartGeneration1(g, true, "3000", {"TMPDIR=" + temp, "TMP=" + temp, "TEMP=" + temp});
    ASSERT_TRUE(WaitFor(g, "module_out.txt", "gen 1 frame 20")) << g.ReadText("module_out.txt");

    // Two builds that must not take over: not a library, and a record without Frame.
    const std::pair<std::string, std::string> broken[] = {{"", "did not load"},
                                                          {RELOAD_MODULE_NO_FRAME, "lacks Init, Shutdown or Frame"}};
    for (const auto& [build, message] : broken) {
        SCOPED_TRACE(message);
        Install(g, build, "this is not a shared library\n");
        ASSERT_TRUE(WaitFor(g, "logs/quo_0001.log", message)) << g.ReadText("logs/quo_0001.log");
        const int frames_before = Count(g.ReadText("module_out.txt"), "gen 1 frame");
        ASSERT_TRUE(WaitFor(g, "module_out.txt", "gen 1 frame " + std::to_string(10 * (frames_before + 2))))
            << "the old module stopped running";
    }

    Install(g, RELOAD_MODULE_2);
    const RunnerResult r = WaitRunner(pid, g.File("runner.txt"), 30000);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const std::string out = g.ReadText("module_out.txt");
    const std::string log = g.ReadText("logs/quo_0001.log");
    EXPECT_TRUE(Has(out, "gen 1 init restored -1")) << out;
    EXPECT_TRUE(Has(out, "gen 1 shutdown at ")) << out;
    EXPECT_FALSE(Has(out, "gen 3")) << out;
    EXPECT_FALSE(Has(out, "gen 2 init restored -1")) << "the state was not handed over:\n" << out;
    EXPECT_TRUE(Has(out, "gen 2 shutdown at ")) << out;
    EXPECT_FALSE(Has(out, "marker moved")) << out;
    // Generation 2 went on counting from where generation 1 stopped.
    const size_t shut = out.find("gen 1 shutdown at ");
    ASSERT_NE(shut, std::string::npos);
    const int at = std::stoi(out.substr(shut + 18));
    EXPECT_TRUE(Has(out, "gen 2 init restored " + std::to_string(at))) << out;
    EXPECT_TRUE(Has(log, "hot reload: the new module starts (its state handed over)")) << log;
    // Developer mode is said once, at the first build that arrived.
    EXPECT_EQ(Count(log, "> developer mode:"), 1) << log;
    EXPECT_LT(log.find("> developer mode:"), log.find("did not load")) << log;
    // No copy of a build is left behind.
    EXPECT_TRUE(Has(log, "hot reload: a new build of prog.dll")) << log;
    for (const auto& e : fs::directory_iterator(temp))
        EXPECT_FALSE(e.path().filename().string().rfind("quola-reload-", 0) == 0) << e.path();
}

// A new build written over the very file the running module came from: the host runs a
// copy in developer mode, so the old code is untouched until the new build takes over.
TEST(RunnerHotReload, ABuildWrittenOverTheRunningFileTakesOverCleanly) {
    GameFolder g;
    const int pid = StartGeneration1(g, true);
    ASSERT_TRUE(WaitFor(g, "module_out.txt", "gen 1 frame 20")) << g.ReadText("module_out.txt");
    InstallInPlace(g, RELOAD_MODULE_2);
    const RunnerResult r = WaitRunner(pid, g.File("runner.txt"), 30000);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(Has(g.ReadText("module_out.txt"), "gen 2 shutdown at ")) << g.ReadText("module_out.txt");
}

// The demo rebuilt while it runs: the new build takes the square's place, the frame
// count and the music over and goes on from there.
TEST(RunnerHotReload, TheDemoCarriesItsSquareAcrossANewBuild) {
    GameFolder g;
    const fs::path demo = DEMO_DIR;
    CopyDemoInto(DEMO_DIR, g);
    g.Write("quola.ini", "developer_mode 1\nlog_to_file 1\n");
    // The square goes 4 pixels right a frame for 10 frames: from 300 to 340.
    g.Write("keys.txt", "2 key_down Right\n12 key_up Right\n");
    const int pid = StartRunner(g.path(),
                                {"--headless", "--video", "software", "--frames", "3000", "--input",
                                 g.File("keys.txt"), g.path()},
                                g.File("runner.txt"), {"QUOLA_DEMO_GL=0"});
    ASSERT_TRUE(WaitFor(g, "logs/quo_0001.log", "demo: hello from the demo game")) << g.ReadText("logs/quo_0001.log");
    // Well past the key's release before the new build arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Install(g, (demo / "prog.dll").string());
    const bool carried = WaitFor(g, "logs/quo_0001.log", "demo: a new build carries on");
    EndRunner(pid);
    WaitRunner(pid, g.File("runner.txt"), 10000);
    const std::string log = g.ReadText("logs/quo_0001.log");
    ASSERT_TRUE(carried) << log;
    EXPECT_TRUE(Has(log, "hot reload: the new module starts (its state handed over)")) << log;
    EXPECT_TRUE(Has(log, "demo: a new build carries on: the square at 340, 300 after ")) << log;
    EXPECT_EQ(Count(log, "demo: hello from the demo game"), 2) << log;
}

// Two scripted pads plugged in before the reload: the new build gets a connect event
// for each, as a first request would give it, and none twice.
TEST(RunnerHotReload, TheNewBuildGetsTheConnectEventsOfThePadsConnected) {
    GameFolder g;
    g.Write("pads.txt", "");
    g.Write("keys.txt", "2 pad_connect\n2 pad_connect 1\n");
    g.CopyIn(RELOAD_MODULE_1, "prog.dll");
    g.Write("quola.ini", "developer_mode 1\nlog_to_file 1\n");
    const int pid = StartRunner(g.path(),
                                {"--headless", "--video", "software", "--frames", "3000", "--input", g.File("keys.txt"),
                                 g.path()},
                                g.File("runner.txt"));
    ASSERT_TRUE(WaitFor(g, "module_out.txt", "gen 1 frame 20")) << g.ReadText("module_out.txt");
    Install(g, RELOAD_MODULE_2);
    const RunnerResult r = WaitRunner(pid, g.File("runner.txt"), 30000);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const std::string out = g.ReadText("module_out.txt");
    const std::string log = g.ReadText("logs/quo_0001.log");
    for (const char* generation : {"gen 1", "gen 2"})
        for (const char* slot : {" pad 0 connected", " pad 1 connected"})
            EXPECT_EQ(Count(out, std::string(generation) + slot), 1) << generation << slot << "\n" << out;
    EXPECT_TRUE(Has(log, "hot reload: the new module gets the connect events of 2 connected gamepads\n")) << log;
    EXPECT_TRUE(Has(log, "> gamepad 1 connected: Scripted Pad 1 (again, for the new module)\n")) << log;
    // They come after the new build's Init, before its frames.
    EXPECT_LT(out.find("gen 2 init restored"), out.find("gen 2 pad 0 connected")) << out;
    EXPECT_LT(out.find("gen 2 pad 1 connected"), out.find("gen 2 frame")) << out;
}

// Generation 1 puts its own functions where the host keeps them; generation 2 calls
// through each of them (and the mixer logs through its log function at shutdown): each
// must reach the host's own, not the unloaded module.
TEST(RunnerHotReload, PointersIntoTheOldModuleGoBackToTheHostsOwn) {
    GameFolder g;
    g.Write("hooks.txt", "");
    g.Write("bad.png", "not a picture");
    const RunnerResult r = RunAndReplaceWith(g, RELOAD_MODULE_2);
    const std::string out = g.ReadText("module_out.txt");
    const std::string log = g.ReadText("logs/quo_0001.log");
    EXPECT_EQ(r.exit_code, 0) << r.output << log;
    EXPECT_TRUE(Has(out, "gen 1 hooks installed 4")) << out;
    EXPECT_TRUE(Has(out, "gen 2 volume 100")) << out;
    EXPECT_TRUE(Has(out, "gen 2 fps is the host's 1")) << out;
    EXPECT_TRUE(Has(out, "gen 2 bad picture 0")) << out;
    EXPECT_TRUE(Has(log,
                    "> the host's own put back for the module's services entries, mixer entries, "
                    "codec entries, the mixer log function\n"))
        << log;
    // The codec's and the mixer's messages reach the log again.
    EXPECT_TRUE(Has(log, "picture_codec: cannot decode 'bad.png'")) << log;
    EXPECT_TRUE(Has(log, "MIXR_ShutdownAudio ()")) << log;
}

// Without a reload the same pointers go back when the module is unloaded at shutdown,
// before the mixer's last lines.
TEST(RunnerHotReload, PointersIntoTheModuleGoBackBeforeItIsUnloadedAtShutdown) {
    GameFolder g;
    g.Write("hooks.txt", "");
    const int pid = StartGeneration1(g, false, "40");
    const RunnerResult r = WaitRunner(pid, g.File("runner.txt"), 30000);
    const std::string log = g.ReadText("logs/quo_0001.log");
    EXPECT_EQ(r.exit_code, 0) << r.output << log;
    EXPECT_TRUE(Has(g.ReadText("module_out.txt"), "gen 1 hooks installed 4")) << g.ReadText("module_out.txt");
    const size_t put_back = log.find(
        "> the host's own put back for the module's services entries, mixer entries, codec entries, "
        "the mixer log function\n");
    ASSERT_NE(put_back, std::string::npos) << log;
    EXPECT_NE(log.find("MIXR_ShutdownAudio ()\n", put_back), std::string::npos) << log;
}

// A new build that faults while it takes over is named in the crash line as at
// start-up; one whose Init refuses ends the game without its Shutdown.
TEST(RunnerHotReload, ANewBuildsCrashOrRefusalIsItsOwn) {
    struct Case {
        const char* word;
        const char* crash;  // the function named, or null: Init refuses
    };
    const Case cases[] = {{"get", "QP_GetInterface"}, {"restore", "QP_RestoreState"}, {"init", "Init"}, {"refuse", nullptr}};
    {
        // At start-up, the same build's QP_GetInterface.
        GameFolder g;
        g.CopyIn(RELOAD_MODULE_4, "prog.dll");
        g.Write("gen4.txt", "get");
        const RunnerResult r = RunRunner(g.path(), {"--headless", "--video", "software", "--frames", "10", g.path()});
        EXPECT_TRUE(Has(r.output, "[FATAL] crash: signal 11 (SIGSEGV) in the module's QP_GetInterface at frame 0\n"))
            << r.output;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        GameFolder g;
        g.Write("gen4.txt", c.word);
        const RunnerResult r = RunAndReplaceWith(g, RELOAD_MODULE_4);
        const std::string out = g.ReadText("module_out.txt");
        const std::string log = g.ReadText("logs/quo_0001.log");
        if (c.crash) {
            EXPECT_EQ(r.exit_code, 6) << r.output;
            EXPECT_TRUE(Has(r.output, std::string("[FATAL] crash: signal 11 (SIGSEGV) in the module's ") + c.crash + " at frame "))
                << r.output;
            continue;
        }
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_TRUE(Has(out, "gen 4 init refuses 0")) << out;
        EXPECT_TRUE(Has(out, "gen 1 shutdown at ")) << out;
        EXPECT_FALSE(Has(out, "gen 4 shutdown")) << out;
        EXPECT_TRUE(Has(log, "ERROR: hot reload: the new module's Init failed; the game ends without its Shutdown")) << log;
        EXPECT_TRUE(Has(log, "-Shutdown Core")) << log;
    }
}

// No temporary folder for the private copies: the game runs from its own file and a new
// build is refused, each with its reason in the log.
TEST(RunnerHotReload, WithoutATemporaryFolderTheGameRunsAndSaysWhy) {
    GameFolder g;
    const std::string missing = g.File("no-such-folder");
    const int pid = StartGeneration1(g, true, "3000", {"TMPDIR=" + missing, "TMP=" + missing, "TEMP=" + missing});
    ASSERT_TRUE(WaitFor(g, "module_out.txt", "gen 1 frame 20")) << g.ReadText("module_out.txt");
    Install(g, RELOAD_MODULE_2);
    const bool refused = WaitFor(g, "logs/quo_0001.log", "did not load (no private folder in '");
    EndRunner(pid);
    WaitRunner(pid, g.File("runner.txt"), 10000);
    const std::string log = g.ReadText("logs/quo_0001.log");
    EXPECT_TRUE(refused) << log;
    EXPECT_TRUE(Has(log, "WARNING: developer mode: prog.dll runs in place (no private folder in '"))
        << log;
    EXPECT_FALSE(Has(g.ReadText("module_out.txt"), "gen 2")) << g.ReadText("module_out.txt");
}

TEST(RunnerHotReload, WithoutDeveloperModeANewBuildIsNotLoaded) {
    GameFolder g;
    const int pid = StartGeneration1(g, false, "80");
    ASSERT_TRUE(WaitFor(g, "module_out.txt", "gen 1 frame 10"));
    Install(g, RELOAD_MODULE_2);
    const RunnerResult r = WaitRunner(pid, g.File("runner.txt"), 30000);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_FALSE(Has(g.ReadText("module_out.txt"), "gen 2")) << g.ReadText("module_out.txt");
}

// Writes a w x h picture to name in the folder, through a temporary file as editors do.
void Picture(const GameFolder& g, const std::string& name, int w, int h) {
    Image img;
    img.width = w;
    img.height = h;
    img.pixels.assign(static_cast<size_t>(w * h), 0xFF336699u);
    std::string error;
    ASSERT_TRUE(SavePng(g.File(name + ".new"), img, error)) << error;
    fs::rename(g.File(name + ".new"), g.File(name));
}

// A picture rewritten on disk is decoded again into the same record: the module's
// pointer, taken once in Init, sees the new size; a broken file keeps the old picture.
TEST(RunnerHotReload, AChangedPictureIsReloadedIntoTheSameRecord) {
    GameFolder g;
    const auto picture = [&](int w, int h) { Picture(g, "pic.png", w, h); };
    picture(2, 2);
    const int pid = StartGeneration1(g, true);
    ASSERT_TRUE(WaitFor(g, "module_out.txt", "gen 1 pic 202")) << g.ReadText("module_out.txt");
    g.Write("pic.new.png", "not a picture");
    fs::rename(g.File("pic.new.png"), g.File("pic.png"));
    ASSERT_TRUE(WaitFor(g, "logs/quo_0001.log", "keeps its old picture")) << g.ReadText("logs/quo_0001.log");
    picture(3, 5);
    EXPECT_TRUE(WaitFor(g, "module_out.txt", "gen 1 pic 305")) << g.ReadText("module_out.txt");
    EndRunner(pid);
    WaitRunner(pid, g.File("runner.txt"), 10000);
    const std::string log = g.ReadText("logs/quo_0001.log");
    EXPECT_TRUE(Has(log, "..reloading bitmap 'pic.png' (3x5x")) << log;
    EXPECT_FALSE(Has(log, "> developer mode")) << "developer mode adds no line without a new build:\n" << log;
}

// A rebuilt pak is opened again and the record of a member that changed takes the new
// picture (a member with the same bytes is left alone); a pak that does not open keeps
// what the game loaded.
TEST(RunnerHotReload, ARebuiltPakReloadsTheMembersThatChanged) {
    GameFolder g;
    const auto build_pak = [&](int w, int h) {
        fs::create_directories(g.File("data"));
        Picture(g, "data/pic.png", w, h);
        const std::string command = "cd '" + g.path() + "' && '" QUOPAK_BIN "' build data >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        fs::remove_all(g.File("data"));  // the pak alone serves the picture
    };
    build_pak(2, 2);
    const int pid = StartGeneration1(g, true);
    ASSERT_TRUE(WaitFor(g, "module_out.txt", "gen 1 pic 202")) << g.ReadText("module_out.txt");
    g.Write("data.pak.new", "not a pak");
    fs::rename(g.File("data.pak.new"), g.File("data.pak"));
    ASSERT_TRUE(WaitFor(g, "logs/quo_0001.log", "> the rebuilt pak 'data.pak' does not open"))
        << g.ReadText("logs/quo_0001.log");
    build_pak(2, 2);
    ASSERT_TRUE(WaitFor(g, "logs/quo_0001.log", "..reloading pak")) << g.ReadText("logs/quo_0001.log");
    build_pak(3, 5);
    EXPECT_TRUE(WaitFor(g, "module_out.txt", "gen 1 pic 305")) << g.ReadText("module_out.txt");
    EndRunner(pid);
    WaitRunner(pid, g.File("runner.txt"), 10000);
    const std::string log = g.ReadText("logs/quo_0001.log");
    EXPECT_EQ(Count(log, "..reloading pak 'data.pak' (1 members)"), 2) << log;
    EXPECT_EQ(Count(log, "..reloading bitmap 'pic.png' (3x5x"), 1) << log;
}

}  // namespace

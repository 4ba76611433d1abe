// The real quola binary started in temporary game folders with small test modules:
// start-up order, exit codes and the values the host writes into the record.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "integration/process.h"
#include "integration/real_display.h"
#include "support/test_env.h"

namespace {

// Each test fills a game folder, runs the real host in it as a child process and judges it from
// outside, by exit code, log, message box file and the module's own output. Game prepares the
// folder and its Run starts the host, so a test that needs other settings rewrites files between
// the two. Lines and ExpectInOrder match whole log lines in order but let other lines lie between
// them; plain text searches cover lines of which only a part is known.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line)) out.push_back(line);
    return out;
}

// Every expected line appears, in this order, as a whole log line.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& expected) {
    std::vector<std::string> lines = Lines(log);
    // The position is kept between expected lines, so each search resumes after the last match and
    // a line expected twice must be logged twice.
    size_t at = 0;
    for (const std::string& want : expected) {
        bool found = false;
        for (; at < lines.size(); ++at) {
            if (lines[at] == want) {
                found = true;
                ++at;
                break;
            }
        }
        // A failed ASSERT returns only from this helper; the calling test carries on with its next
        // check.
        ASSERT_TRUE(found) << "expected log line '" << want << "' (in order) in:\n" << log;
    }
}

struct Game {
    GameFolder folder;
    explicit Game(const std::string& module = TEST_MODULE, const std::string& module_ini = "") {
        folder.CopyIn(module, "prog.dll");
        folder.Write("quola.ini", "log_to_file 1\n");
        if (!module_ini.empty()) folder.Write("module.ini", module_ini);
    }
    // The drivers are named here: a discovered test's ENVIRONMENT keeps only its first entry.
    std::vector<std::string> Env(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> all = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                        "QUOLA_MESSAGE_BOX_LOG=" + folder.File("boxes.txt")};
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    }
    RunResult Run(const std::vector<std::string>& env = {}) { return RunIn(folder, QUOLA_BIN, Env(env)); }
    std::string LogText() const { return folder.ReadText("logs/quo_0001.log"); }
    std::string ModuleOut() const { return folder.ReadText("module_out.txt"); }
};

TEST(HostStartup, NormalRunLogsEveryPhaseInOrderAndExitsZero) {
    Game g;
    RunResult r = g.Run();
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0);
    ExpectInOrder(g.LogText(), {
        "INIT QUOLA (BUILD 0074)",
        "-----------------------",
        "> Prog lib: 'prog.dll'",
        "<= [OK] ProgImp Library Loaded ok.",
        "=> Config 011",
        "=> Core init",
        "> video parms: 320x240x32 windowed",
        "> audio parms: 44100Hz stereo output with 16 channels",
        "> video & core init",
        "> audio init",
        "=> Prog init",
        "> prog 'Quola Test Module'",
        "> prog version 1.25",
        "test module: init",
        "test module: shutdown",
        "Number of File handles left unclosed: 0",
        "-Bitmap Cache flush",
        "-Sound Cache flush",
        "-Shutdown Sound",
        "-Bitmap HW Cache flush",
        "-Shutdown Graphics",
        "-Shutdown Core",
    });
    // Searched as a fragment, because ExpectInOrder would need the complete line.
    EXPECT_NE(g.LogText().find("> cache root "), std::string::npos);
    EXPECT_NE(g.ModuleOut().find("init frame_period_ms=10 developer_mode=0 core_version=6"), std::string::npos);
    EXPECT_NE(g.ModuleOut().find("shutdown"), std::string::npos);
    // The standard streams are redirected into logs/.
    EXPECT_TRUE(std::ifstream(g.folder.File("logs/stdout.txt")).good());
    EXPECT_TRUE(std::ifstream(g.folder.File("logs/stderr.txt")).good());
}

// The folder below base/quola whose name starts with stem ("" when there is none).
std::string UserFolderOf(const std::string& base, const std::string& stem) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(base + "/quola", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(stem, 0) == 0) return base + "/quola/" + name;
    }
    return {};
}

// A text file with its line ends as "\n" (text mode writes "\r\n" on Windows).
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    for (char c; in.get(c);)
        if (c != '\r') text.push_back(c);
    return text;
}

// A game folder where logs/ cannot be made (a file of that name stands there, which
// stops root as well as anyone): the run, on a real display, ends by itself; its numbered
// log (with the lines from before the game's name was known) and its standard streams go
// to the per-user folder, and the console says so in one line.
TEST(HostStartup, AGameFolderThatIsNotWritableLogsToThePerUserFolder) {
    RealDisplay display;
    if (!display.ok()) GTEST_SKIP() << display.error();
    Game g(TEST_MODULE, "print_lines 1\nquit_after_frames 4\n");
    g.folder.Write("logs", "not a folder");
    const std::string home = g.folder.File("home");
    std::vector<std::string> env = display.Env();
    env.push_back("XDG_DATA_HOME=" + home);
    env.push_back("APPDATA=" + home);
    RunResult r = g.Run(env);
    ASSERT_FALSE(r.timed_out) << "the run must end by itself";
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 0) << r.terminal;
    std::string user = UserFolderOf(home, "Quola_Test_Module~");
    ASSERT_FALSE(user.empty()) << "no per-user folder in " << home;
    for (char& c : user)
        if (c == '\\') c = '/';  // the host names folders with '/' on Windows too
    const std::string log = ReadText(user + "/logs/quo_0001.log");
    // The line as the console keeps it: its first 127 characters.
    const std::string moved =
        "> logs and screenshots in '" + user + "/': the game folder is not writable ('logs' is not a folder)";
    ExpectInOrder(log, {"INIT QUOLA (BUILD 0074)", "> Prog lib: 'prog.dll'", moved.substr(0, 127),
                        "test module: init", "test module: shutdown", "-Shutdown Core"});
    EXPECT_NE(ReadText(user + "/logs/stdout.txt").find("test module: printed in frame 2\n"), std::string::npos);
    EXPECT_NE(ReadText(user + "/logs/stderr.txt").find("test module: a piece on stderr in frame 2 "),
              std::string::npos);
    EXPECT_EQ(g.folder.Read("logs"), "not a folder") << "what stood in the game folder stays";
}

// A FIFO at logs/stdout.txt once held the start for ever and a link at logs/stderr.txt
// had its target truncated: both are refused, their streams write to the null device,
// and the log says so.
TEST(HostStartup, AFifoOrLinkAtAStreamFileIsRefusedWithoutBlocking) {
    Game g(TEST_MODULE, "print_lines 1\n");
    std::filesystem::create_directories(g.folder.File("logs"));
    g.folder.Write("target.txt", "keep");
    ASSERT_TRUE(TestMakeFifo(g.folder.File("logs/stdout.txt")));
    ASSERT_TRUE(TestMakeSymlink("../target.txt", g.folder.File("logs/stderr.txt")));
    RunResult r = g.Run();
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0);
    ExpectInOrder(g.LogText(), {"INIT QUOLA (BUILD 0074)",
                                "WARNING: 'logs/stdout.txt' refused: not a regular file (FIFO); standard output goes to the "
                                "null device",
                                "WARNING: 'logs/stderr.txt' refused: not a regular file (link); standard error goes to the "
                                "null device",
                                "test module: shutdown"});
    EXPECT_EQ(g.folder.Read("target.txt"), "keep");
}

TEST(HostStartup, LogNumberAdvancesWhileEarlierLogsExist) {
    Game g;
    ASSERT_EQ(g.Run().exit_code, 0);
    ASSERT_EQ(g.Run().exit_code, 0);
    EXPECT_NE(g.folder.ReadText("logs/quo_0002.log").find("INIT QUOLA"), std::string::npos);
}

TEST(HostStartup, NoLogFileWithoutLogToFile) {
    Game g;
    // Replaces the file written by the constructor, before the host has started.
    g.folder.Write("quola.ini", "log_to_file 0\n");
    ASSERT_EQ(g.Run().exit_code, 0);
    EXPECT_FALSE(std::ifstream(g.folder.File("logs/quo_0001.log")).good());
}

struct FailingModuleCase {
    const char* name;
    bool no_export;
    const char* module_ini;
    const char* fatal_line;
};

TEST(HostStartup, ModuleLoadFailuresExitZeroWithTheirFatalLine) {
    const FailingModuleCase cases[] = {
        {"missing", false, nullptr, "<= [FATAL] ProgImp Library not found or bad."},
        {"no export", true, nullptr, "<= [FATAL] ProgImp Library, no QP_GetInterface function exported."},
        {"null record", false, "return_null 1\n", "<= [FATAL] ProgImp Library, QP_GetInterface failed."},
    };
    for (const FailingModuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder folder;
        folder.Write("quola.ini", "log_to_file 1\n");
        if (c.no_export) folder.CopyIn(NO_EXPORT_MODULE, "prog.dll");
        else if (c.module_ini) {
            folder.CopyIn(TEST_MODULE, "prog.dll");
            folder.Write("module.ini", c.module_ini);
        }
        RunResult r = RunIn(folder, QUOLA_BIN, {"QUOLA_MESSAGE_BOX_LOG=" + folder.File("boxes.txt")});
        EXPECT_EQ(r.exit_code, 0);
        ExpectInOrder(folder.ReadText("logs/quo_0001.log"), {"> Prog lib: 'prog.dll'", c.fatal_line});
        EXPECT_EQ(folder.ReadText("boxes.txt"), "") << "no message box on a module failure";
    }
}

TEST(HostStartup, InitFalseSkipsLoopAndShutdownCallback) {
    Game g(TEST_MODULE, "init_result 0\n");
    RunResult r = g.Run();
    EXPECT_EQ(r.exit_code, 0);
    // The module writes its init line before it returns 0, so its file exists and the absent word
    // shows that the Shutdown callback was not called.
    EXPECT_EQ(g.ModuleOut().find("shutdown"), std::string::npos);
    ExpectInOrder(g.LogText(), {"test module: init", "Number of File handles left unclosed: 0", "-Shutdown Core"});
}

TEST(HostStartup, RecordValuesWrittenByTheHost) {
    struct Case { const char* ini; const char* config; const char* expect; };
    // Periods of 0 and -5 are raised to 1 and 600 is lowered to 500. The space after the expected
    // number matters: without it "=1" would also match the default of 10. The 600 case quits after
    // one frame to keep the long period from adding up.
    const Case cases[] = {
        {"frame_period_ms 0\n", "log_to_file 1\n", "init frame_period_ms=1 "},
        {"frame_period_ms -5\n", "log_to_file 1\n", "init frame_period_ms=1 "},
        {"frame_period_ms 600\nquit_after_frames 1\n", "log_to_file 1\n", "init frame_period_ms=500 "},
        {"", "log_to_file 1\ndeveloper_mode 7\n", "developer_mode=1 "},
        {"unterminated_name 1\n", "log_to_file 1\n", "name=Untitled QUOLA Prog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        Game g(TEST_MODULE, c.ini);
        g.folder.Write("quola.ini", c.config);
        ASSERT_EQ(g.Run().exit_code, 0);
        EXPECT_NE(g.ModuleOut().find(c.expect), std::string::npos) << g.ModuleOut();
    }
}

TEST(HostStartup, InvalidVideoAndAudioParametersAreForced) {
    Game g(TEST_MODULE, "windowed 0\nwidth 0\nheight 0\naudio_rate 32000\naudio_channels 16\n");
    ASSERT_EQ(g.Run().exit_code, 0);
    // The second entry holds two messages on one line, as the first of them ends without a line
    // break. The forced values are 640x480 for 0x0, 44100 for 32000 Hz and 32 for 16 channels.
    ExpectInOrder(g.LogText(), {
        "> video parms: 0x0x32 fullscreen ... invalid => forcing ok",
        "Prog Video parms: 640x480x32 fullscreen> audio parms: 32000Hz stereo output with 16 channels ... invalid  => forcing ok",
        "Progs Audio parms: 44100Hz stereo output with 32 channels ... ok",
    });
}

TEST(HostStartup, TheSoundLineShowsTheChannelsTheMixerUses) {
    const std::pair<int, int> cases[] = {{4, 8}, {16, 16}, {100, 64}};
    for (const auto& [asked, used] : cases) {
        SCOPED_TRACE(asked);
        Game g(TEST_MODULE, "audio_channels " + std::to_string(asked) + "\nquit_after_frames 1\n");
        ASSERT_EQ(g.Run().exit_code, 0);
        ExpectInOrder(g.LogText(), {"> audio parms: 44100Hz stereo output with " + std::to_string(asked) + " channels",
                                    "-Initialized 44100Hz DirectSound 16-bit stereo output with " +
                                        std::to_string(used) + " channels."});
    }
}

TEST(HostStartup, WindowedZeroSizeIsPassedOnUnchecked) {
    Game g(TEST_MODULE, "windowed 1\nwidth 0\nheight 0\n");
    // The exit code is left out of the test; what counts is that the logged 0x0 has no "forcing
    // ok" after it, unlike the fullscreen case.
    g.Run();
    ExpectInOrder(g.LogText(), {"> video parms: 0x0x32 windowed"});
}

TEST(HostStartup, SecondInstanceIsRefusedWithMinusOne) {
    // A first instance that runs until the second has been refused (a file "quit" ends
    // it; 60 s at most).
    Game first(TEST_MODULE, "single_instance 1\nquit_after_frames 6000\nquit_on_file 1\n");
    Game second(TEST_MODULE, "single_instance 1\n");
    RunResult first_result;
    std::thread first_run([&] { first_result = first.Run(); });
    // Wait until the first instance is inside its frame loop.
    for (int i = 0; i < 400 && first.ModuleOut().find("init") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    RunResult r = second.Run();
    first.folder.Write("quit", "");
    first_run.join();
    EXPECT_EQ(r.exit_code, 255);  // -1
    EXPECT_NE(second.folder.ReadText("boxes.txt").find("Quola Test Module|This game is already running on this computer."),
              std::string::npos);
    EXPECT_EQ(first_result.exit_code, 0);
}

TEST(HostStartup, ClosingTheWindowRunsTheModulesExitHandlersButNotItsShutdown) {
    struct Case {
        const char* name;
        const char* module_ini;
        const char* video_driver;
    };
    // The drivers with a window to close on this system (CMake names them).
    const Case cases[] = {{"software", "", "SDL_VIDEODRIVER=" CLOSE_TEST_SOFTWARE_DRIVER},
                          {"OpenGL", "use_3d 1\n", "SDL_VIDEODRIVER=" CLOSE_TEST_OPENGL_DRIVER}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g(TEST_MODULE, std::string("exit_notes 1\nquit_after_frames 1000000\n") + c.module_ini);
        const auto running = [&g] { return g.ModuleOut().find("frame 5") != std::string::npos; };
        RunResult r = RunAndCloseWindow(g.folder, QUOLA_BIN, g.Env({c.video_driver}), running);
        ASSERT_FALSE(r.timed_out);
        // The runtime's exit: the module's atexit handler and destructor run, nothing crashes.
        EXPECT_EQ(r.exit_code, 0) << g.LogText();
        const std::string out = g.ModuleOut();
        EXPECT_NE(out.find("atexit handler ran"), std::string::npos) << out;
        EXPECT_NE(out.find("destructor ran"), std::string::npos) << out;
        EXPECT_EQ(out.find("shutdown"), std::string::npos) << "no Shutdown callback on a close";
        EXPECT_EQ(g.LogText().find("-Shutdown Core"), std::string::npos) << "nor the engine's shutdown";
        // The mixer's feeding thread was running: it is stopped before the static objects go.
        ExpectInOrder(g.LogText(), {"-Initialized 44100Hz DirectSound 16-bit stereo output with 16 channels.",
                                    "test module: init", "MIXR killed feeding thread"});
        if (c.module_ini[0]) {
            EXPECT_NE(g.LogText().find("<= GL init ok"), std::string::npos) << g.LogText();
        }
    }
}

TEST(HostStartup, ACodecWithoutItsMessageFunctionStartsNormally) {
    Game g;
    g.folder.CopyIn(QUIET_CODEC, "picture_codec.dll");  // found first, in the current directory
    RunResult r = g.Run();
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0);
    ExpectInOrder(g.LogText(), {"=> Core init", "> video & core init", "test module: init", "-Shutdown Core"});
}

TEST(HostStartup, MissingCodecModuleFailsCoreInitWithBothBoxes) {
    Game g;
    // A copy of the host with no codec module beside it or in ../lib/quola.
    const std::string host = g.folder.CopyProgram(QUOLA_BIN, "bin/quola");
    RunResult r = RunIn(g.folder, host, {"QUOLA_MESSAGE_BOX_LOG=" + g.folder.File("boxes.txt")});
    EXPECT_EQ(r.exit_code, 0);
    ExpectInOrder(g.LogText(), {"=> Core init", "<= Missing file: 'picture_codec.dll'."});
    EXPECT_EQ(g.folder.ReadText("boxes.txt"),
              "quola is upset|Missing file picture_codec.dll\n\n"
              "Quola Core|Unable to initialize system. See generated log for details.\n");
    EXPECT_EQ(g.ModuleOut().find("init"), std::string::npos);
}

TEST(HostStartup, InstalledLayoutFindsTheCodecInLibQuola) {
    Game g;
    const std::string host = g.folder.CopyProgram(QUOLA_BIN, "prefix/bin/quola");
    g.folder.CopyIn(QUOLA_CODEC, "prefix/lib/quola/picture_codec.dll");
    RunResult r = RunIn(g.folder, host);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(g.ModuleOut().find("shutdown"), std::string::npos);
}

// The sanitizer build's own fault handler takes a crash after ours: it reports and exits
// with its error code instead of the signal's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

void ExpectEndedBySignal(const RunResult& r, int signal = SIGSEGV) {
    ASSERT_FALSE(r.timed_out);
    if (kSanitized && signal == SIGSEGV) EXPECT_TRUE(r.signal == SIGSEGV || r.exit_code > 0) << r.exit_code;
    else EXPECT_EQ(r.signal, signal) << "exit code " << r.exit_code;
}

// The crash line of a signal, with this platform's number for it (SIGABRT is 6 on Linux).
std::string CrashLine(int signal, const char* name, const char* where) {
    return "[FATAL] crash: signal " + std::to_string(signal) + " (" + name + ") " + where;
}

TEST(HostCrash, AFaultInTheModuleIsReportedWithItsCallbackAndFrame) {
    struct Case {
        const char* module_ini;
        const char* log_before;  // the last line the module logged, kept whole
        std::string crash_line;
        int signal;
    };
    const Case cases[] = {
        {"crash_in_init 1\n", "test module: init", CrashLine(SIGSEGV, "SIGSEGV", "in the module's Init at frame 0"),
         SIGSEGV},
        {"crash_at_frame 2\nquit_after_frames 5\nprint_lines 1\n", "test module: a line in pieces ",
         CrashLine(SIGSEGV, "SIGSEGV", "in the module's Frame at frame 2"), SIGSEGV},
        {"abort_in_shutdown 1\nquit_after_frames 3\n", "test module: shutdown",
         CrashLine(SIGABRT, "SIGABRT", "in the module's Shutdown at frame 3"), SIGABRT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module_ini);
        Game g(TEST_MODULE, c.module_ini);
        RunResult r = g.Run();
        ExpectEndedBySignal(r, c.signal);
        ExpectInOrder(g.LogText(), {"=> Prog init", c.log_before, c.crash_line});
        EXPECT_NE(r.terminal.find(c.crash_line + "\n"), std::string::npos) << r.terminal;
        EXPECT_NE(g.folder.ReadText("logs/stderr.txt").find(c.crash_line), std::string::npos);
        if (std::string(c.module_ini).find("print_lines") != std::string::npos) {
            // What the module printed before the fault is in the redirected streams: a
            // whole line on standard output, even a piece without its line end on stderr.
            EXPECT_NE(g.folder.ReadText("logs/stdout.txt").find("test module: printed in frame 2\n"), std::string::npos);
            EXPECT_NE(g.folder.ReadText("logs/stderr.txt").find("test module: a piece on stderr in frame 2 "),
                      std::string::npos);
        }
    }
}

TEST(HostCrash, WithoutLogFileTheCrashStillReachesTheTerminal) {
    Game g(TEST_MODULE, "crash_in_init 1\n");
    g.folder.Write("quola.ini", "log_to_file 0\n");
    RunResult r = g.Run();
    ExpectEndedBySignal(r);
    EXPECT_NE(r.terminal.find("[FATAL] crash: signal 11 (SIGSEGV) in the module's Init at frame 0\n"),
              std::string::npos)
        << r.terminal;
    EXPECT_FALSE(std::ifstream(g.folder.File("logs/quo_0001.log")).good());
}

TEST(HostStartup, BrokenModuleFilesFailWithTheirReasonOnTheTerminal) {
    std::ifstream in(TEST_MODULE, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 4096u);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"headers cut", whole.substr(0, 100), "> reason: truncated ELF file: program headers end past"},
        {"segments cut", whole.substr(0, whole.size() / 2), "> reason: truncated"},
        {"last byte cut", whole.substr(0, whole.size() - 1), "> reason: truncated"},
        {"not ELF", std::string(200, 'x'), "> reason: not an ELF file"},
        {"empty", std::string(), "> reason: file too short for an ELF header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* config : {"log_to_file 1\n", "log_to_file 0\n"}) {
            GameFolder folder;
            folder.Write("quola.ini", config);
            folder.Write("prog.dll", c.bytes);
            RunResult r = RunIn(folder, QUOLA_BIN, {"QUOLA_MESSAGE_BOX_LOG=" + folder.File("boxes.txt")});
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.exit_code, 0);
            const std::string fatal = "<= [FATAL] ProgImp Library not found or bad.\n";
            ASSERT_EQ(r.terminal.rfind(fatal, 0), 0u) << r.terminal;
            EXPECT_EQ(r.terminal.find(c.reason), fatal.size()) << r.terminal;
            if (config[12] == '1') ExpectInOrder(folder.ReadText("logs/quo_0001.log"), {"> Prog lib: 'prog.dll'", fatal.substr(0, fatal.size() - 1)});
            EXPECT_EQ(folder.ReadText("boxes.txt"), "");
        }
    }
}

TEST(HostStartup, WithoutADisplayVideoFailsVisiblyInsteadOfRunningUnseen) {
    Game g;
    g.folder.Write("quola.ini", "log_to_file 0\n");
    RunResult r = g.Run({"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"});
    ASSERT_FALSE(r.timed_out);
    // A failed video start fails the engine start: message box, exit code 0.
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.terminal.find("<= [FATAL] DirectX5+ not detected\n> reason: no display: "), std::string::npos)
        << r.terminal;
    EXPECT_NE(r.terminal.find("Quola Core: Unable to initialize system. See generated log for details.\n"),
              std::string::npos);
    EXPECT_EQ(g.folder.ReadText("boxes.txt"), "Quola Core|Unable to initialize system. See generated log for details.\n");
    EXPECT_EQ(g.ModuleOut().find("init"), std::string::npos);
}

// The files that crashed the old decoders, loose and as pak members, a FIFO named like an
// image and a good image, loaded by a module in a frame through the real loader and codec
// while the mixer's feeding thread runs: nothing crashes or waits, every loader line stays
// whole and each failure's reason follows it on a line of its own.
TEST(HostImages, HostileImagesLooseAndPackedFailWithWholeLines) {
    Game g(TEST_MODULE, "load_images 2\nquit_after_frames 3\n");
    const std::string corpus = CODEC_CORPUS_DIR;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"regress-title.png", "title.png"}, {"regress-sdl-image-gif-lzw-overflow.gif", "anim.gif"},
        {"regress-sdl-image-xpm-segv.xpm", "logo.xpm"}, {"rgb.png", "good.png"}};
    std::string names;
    for (const auto& [from, name] : files) {
        g.folder.CopyIn(corpus + "/" + from, "loose/" + name);
        g.folder.CopyIn(corpus + "/" + from, "packed/p_" + name);  // the cache knows names, not paths
        names += name + "\n";
    }
    ASSERT_TRUE(TestMakeFifo(g.folder.File("loose/pipe.png")));
    const std::string build = "cd '" + g.folder.path() + "' && '" QUOPAK_BIN "' build packed >/dev/null && rm -r packed";
    ASSERT_EQ(std::system(build.c_str()), 0);
    std::string packed_names;
    for (const auto& file : files) packed_names += "p_" + file.second + "\n";
    g.folder.Write("images.txt", "base loose\n" + names + "pipe.png\nbase packed\n" + packed_names);
    RunResult r = g.Run();
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 0);
    const std::string log = g.LogText();
    const std::string failed = "' failed: bad or unfound file";
    const std::string not_image = "': not a PNG, JPEG, GIF, WebP, BMP or TGA image";
    std::vector<std::string> expected;
    for (const std::string prefix : {"", "p_"}) {
        const std::string base = prefix.empty() ? "loose/" : "packed/";
        for (const char* name : {"title.png", "anim.gif", "logo.xpm"}) {
            expected.push_back("..caching bitmap '" + prefix + name + failed);
            // The GIF is cut off inside its first block: giflib's own reason.
            expected.push_back("picture_codec: cannot decode '" + base + prefix + name +
                               (name[0] == 'a' ? "': GIF: Wrong record type detected" : not_image));
            // A member that does not decode is looked for on disk next, where it is not.
            if (!prefix.empty())
                expected.push_back("picture_codec: cannot decode '" + base + prefix + name + "': No such file or directory");
        }
        expected.push_back("..caching bitmap '" + prefix + "good.png' (8x8x24)");
        if (prefix.empty()) {
            expected.push_back("..caching bitmap 'pipe.png" + failed);
            expected.push_back("> 'loose/pipe.png' refused: not a regular file (FIFO)");
        }
    }
    expected.push_back("MIXR killed feeding thread");
    ExpectInOrder(log, expected);
    for (const std::string& line : Lines(log))
        EXPECT_EQ(line.find("caching bitmap", 3), std::string::npos) << "a split line: " << line;
    const std::string out = g.ModuleOut();
    for (const char* line : {"image title.png 0x0", "image pipe.png 0x0", "image good.png 8x8", "image p_anim.gif 0x0",
                             "image p_good.png 8x8"})
        EXPECT_NE(out.find(line), std::string::npos) << out;
}
}  // namespace

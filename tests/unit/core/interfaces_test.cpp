// Named interface lookup: exact names in table order, the library tables ("MIXR" with
// and without a sound device, "PictureCodec", "Solvane" set up once), and the actions
// ("ArchiveBuild" writes the pak, "ShellExecute" minimises and then starts xdg-open
// with the text as its single argument).
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_services.h"
#include "base/codec_binding.h"
#include "base/host.h"
#include "core/services.h"
#include "core/startup.h"
#include "files/pak.h"
#include "model3d/solvane_math.h"
#include "model3d/solvane_services.h"
#include "support/test_env.h"
#include "sys/shell.h"
#include "unit/model3d/model3d_test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs GetInterface from inside the fixture's own directory, so relative names such as "data" and
// "data.pak" land there. A table name answers with a pointer, while an action name does its work
// and answers null, so the action tests judge by files and recorded arguments. The shell tests
// build on the same fixture: they put a script named xdg-open first in PATH, and Received() polls
// for the record it writes. Globals that a test replaces, such as picture_codec and the shell
// steps, are put back at its end or in TearDown.
class Model3dGetInterface : public Model3dFixture {
protected:
    void SetUp() override {
        // dir_ belongs to the base fixture, so the base is set up before the working directory
        // moves there.
        Model3dFixture::SetUp();
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        // Leaves dir_ before the base TearDown runs, so the process does not stand in a directory
        // that is being cleaned up.
        fs::current_path(old_cwd_);
        Model3dFixture::TearDown();
    }
    fs::path old_cwd_;
};

TEST_F(Model3dGetInterface, NamesAreExactAndCaseSensitive) {
    struct Case {
        const char* category;
        const char* query;
    };
    // Nearly every row spoils a valid pair in one way: letter case, a trailing space, an extra
    // character, an unknown category or a null in either place. Null is an accepted input that
    // simply finds nothing.
    const Case cases[] = {{"mixr", "GetInterface"}, {"MIXR", "getinterface"}, {"MIXR", nullptr},
                          {"MIXR ", "GetInterface"}, {nullptr, "GetInterface"}, {"PictureCodec", "GetInterface2"},
                          {"solvane", "GetInterface"}, {"Solvane", "GETINTERFACE"}, {"Nothing", "GetInterface"},
                          {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(GetInterface(c.category, c.query), nullptr)
            << (c.category ? c.category : "(null)") << " / " << (c.query ? c.query : "(null)");
    EXPECT_EQ(solvane.initialised, false);  // a refused lookup sets nothing up
}

TEST_F(Model3dGetInterface, MixrIsTheSameTableWithAndWithoutADevice) {
    host.params.audio_rate = 22050;
    host.params.audio_channels = 8;
    // The address taken before any audio start is the reference: a caller may keep the pointer
    // across a failed and a successful start.
    MixrInterface* const table = GetMixrInterface();
    ASSERT_NE(table, nullptr);

    // SDL takes its audio driver from this variable, so an unknown name gives the case without a
    // device on any machine.
    TestSetEnv("SDL_AUDIODRIVER", "no-such-driver");
    EXPECT_FALSE(StartAudio());
    EXPECT_EQ(GetInterface("MIXR", "GetInterface"), table);
    EXPECT_EQ(table->MIXR_PlaySample(nullptr, 1.0f, 0.0f, 0), 0u);  // its operations do nothing

    // SDL's dummy driver needs no hardware, so this start works on machines without a sound card
    // too.
    TestSetEnv("SDL_AUDIODRIVER", "dummy");
    ASSERT_TRUE(StartAudio());
    EXPECT_EQ(GetInterface("MIXR", "GetInterface"), table);
    table->MIXR_ShutdownAudio();
    mixer = nullptr;
}

TEST_F(Model3dGetInterface, PictureCodecIsTheLoadedTable) {
    PictureCodecInterface stand_in{};
    PictureCodecInterface* const saved = picture_codec;
    // Only the address is compared, so an empty table will do. It lives on the stack, so the
    // global must be restored before the test returns; EXPECT, unlike ASSERT, goes on to that line
    // after a failure.
    picture_codec = &stand_in;
    EXPECT_EQ(GetInterface("PictureCodec", "GetInterface"), &stand_in);
    picture_codec = saved;
}

TEST_F(Model3dGetInterface, ArchiveBuildWritesThePakOfTheDirectory) {
    fs::create_directories("data/gfx");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // archive is built.
    std::ofstream("data/gfx/a.txt") << "hello";
    // For an action the second argument is its text, here the directory. "data" gives data.pak,
    // whose entry names keep the "data/" prefix.
    EXPECT_EQ(GetInterface("ArchiveBuild", "data"), nullptr);
    PakRecord pak;
    ASSERT_TRUE(OpenPak(pak, "data.pak"));
    EXPECT_GE(FindPakEntryIndex(pak, "data/gfx/a.txt"), 0);
    ClosePak(pak);
}

TEST_F(Model3dGetInterface, SolvaneIsSetUpOnceOnTheFirstRequest) {
    // Set before the first request, because the default projection depends on the mode's shape:
    // cot(22.5 / 2 degrees) = 5.0273, divided by 800 / 600 = 1.3333, gives the 3.7705 expected
    // below.
    host.params.width = 800;
    host.params.height = 600;
    LogLines log;
    auto* table = static_cast<SolvaneInterface*>(GetInterface("Solvane", "GetInterface"));
    ASSERT_NE(table, nullptr);
    EXPECT_NE(table->LoadModel, nullptr);
    EXPECT_NE(table->NoOp12, nullptr);
    // Without the OpenGL back-end the table still comes, with one line saying why.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"SV: the OpenGL back-end is not active: 3D drawing does nothing"});
    // The default view: 22.5 degrees over the 800 x 600 mode, the camera at (0, 50, 0).
    EXPECT_NEAR(solvane.projection[0], 3.7705f, 0.0001f);
    EXPECT_EQ(solvane.eye[1], 50.0f);
    EXPECT_EQ(solvane.target[2], 25.0f);

    // The camera and the model mark the state: a second set-up would put eye[0] back to 0. The
    // model file does not exist, yet the load counts in model_count.
    const float eye[3] = {1, 2, 3};
    const float target[3] = {0, 0, 0};
    table->SetCamera(eye, target, nullptr);
    table->LoadModel("missing.mdl");
    EXPECT_EQ(GetInterface("Solvane", "GetInterface"), table);
    EXPECT_EQ(solvane.eye[0], 1.0f);  // a later request sets nothing up again
    EXPECT_EQ(solvane.model_count, 1);
}

// ---- ShellExecute ---------------------------------------------------------------

class Model3dShellExecute : public Model3dGetInterface {
protected:
    void SetUp() override {
        Model3dGetInterface::SetUp();
        fs::create_directories(dir_ / "bin");
        const fs::path script = dir_ / "bin" / "xdg-open";
        // Records its argument count and each argument followed by a 0 byte, atomically.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } "
                                 "> \"$QUOLA_SHELL_RECORD.tmp\" && mv \"$QUOLA_SHELL_RECORD.tmp\" \"$QUOLA_SHELL_RECORD\"\n";
        // The script needs the execute bit to be started through PATH. Its stream has closed by
        // now, which matters because Linux refuses to run a file still open for writing.
        fs::permissions(script, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        // Copied, because the pointer from getenv may not outlive the change of PATH below.
        saved_path_ = path ? path : "";
        TestSetEnv("PATH", ((dir_ / "bin").string() + ":" + saved_path_).c_str());
        TestSetEnv("QUOLA_SHELL_RECORD", (dir_ / "record").string().c_str());
        saved_steps_ = SysShellSteps();
    }
    void TearDown() override {
        SysShellSteps() = saved_steps_;
        TestSetEnv("PATH", saved_path_.c_str());
        TestUnsetEnv("QUOLA_SHELL_RECORD");
        Model3dGetInterface::TearDown();
    }
    // The arguments the stand-in received, once it has run (empty after 10 s).
    std::vector<std::string> Received() const {
        // Polls for up to 1000 x 10 ms, as the handler runs in a process of its own. The script
        // renames its finished file into place, so a record that exists is complete.
        for (int i = 0; i < 1000 && !fs::exists(dir_ / "record"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(dir_ / "record", std::ios::binary);
        std::string count;
        std::getline(in, count);
        std::stringstream rest;
        // Arguments may hold line breaks, so after the count line the rest is taken whole and
        // split at the 0 bytes, which no argument can contain.
        rest << in.rdbuf();
        std::vector<std::string> args;
        std::string all = rest.str(), arg;
        for (char c : all) {
            if (c == 0) {
                args.push_back(arg);
                arg.clear();
            } else {
                arg += c;
            }
        }
        // A count that disagrees adds a marker, so the caller's comparison fails and shows it: one
        // argument with a count of 2 gives that argument and "<count 2>".
        if (!count.empty() && std::stoul(count) != args.size()) args.push_back("<count " + count + ">");
        return args;
    }
    ShellSteps saved_steps_{};
    std::string saved_path_;
};

// Children of this process that have ended but were not reaped.
int ZombieChildren() {
    int zombies = 0;
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    while (dirent* e = readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        // Entries such as /proc/meminfo have no stat file below them, and a process may end during
        // the scan; both are passed over.
        if (!std::getline(stat, line)) continue;
        // The command name stands in brackets and may itself contain ')' or spaces, so the last
        // ')' is the one to find. In "42 (a) b) Z 7", close + 2 lands on the state Z, and the
        // parent's id follows.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 2));
        char state = 0;
        int ppid = 0;
        fields >> state >> ppid;
        if (ppid == getpid() && state == 'Z') ++zombies;
    }
    closedir(proc);
    return zombies;
}

TEST_F(Model3dShellExecute, TextWithShellCharactersArrivesAsExactlyOneArgument) {
    const std::string text = "a b; touch PWNED1 $(touch PWNED2) `touch PWNED3` | cat > x && echo 'q' \"dq\" \\ * ?\n$HOME";
    EXPECT_EQ(GetInterface("ShellExecute", text.c_str()), nullptr);
    EXPECT_EQ(Received(), std::vector<std::string>{text});
    // A shell that interpreted the text in the working directory, which is dir_, would have
    // created one of these files.
    for (const char* name : {"PWNED1", "PWNED2", "PWNED3", "x"}) EXPECT_FALSE(fs::exists(dir_ / name)) << name;
    // The child is reaped in the background: no zombie stays.
    int zombies = 1;
    for (int i = 0; i < 500 && (zombies = ZombieChildren()) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(zombies, 0);
}

TEST_F(Model3dShellExecute, MinimisesBeforeStartingTheHandler) {
    // Static, so that the lambdas can reach it without a capture; it outlives the test body and is
    // therefore cleared first.
    static std::vector<std::string> steps;
    steps.clear();
    SysShellSteps().minimise = [] { steps.push_back("minimise"); };
    SysShellSteps().spawn = [](const char* const argv[]) {
        steps.push_back(std::string("spawn ") + argv[0] + " " + argv[1] + (argv[2] ? " +" : ""));
        return SysSpawnDetached(argv);
    };
    EXPECT_EQ(GetInterface("ShellExecute", "https://example.org/a?b=c&d=e"), nullptr);
    EXPECT_EQ(steps, (std::vector<std::string>{"minimise", "spawn xdg-open https://example.org/a?b=c&d=e"}));
    EXPECT_EQ(Received(), std::vector<std::string>{"https://example.org/a?b=c&d=e"});
}

TEST_F(Model3dShellExecute, LeadingDashNamesAFileNotAnOption) {
    GetInterface("ShellExecute", "--manual");
    EXPECT_EQ(Received(), std::vector<std::string>{"./--manual"});
}

TEST_F(Model3dShellExecute, MissingHandlerIsQuiet) {
    // Nothing creates this directory, so no xdg-open can be found through PATH.
    TestSetEnv("PATH", (dir_ / "empty").string().c_str());
    EXPECT_FALSE(SysShellOpen("readme.txt"));
    EXPECT_EQ(GetInterface("ShellExecute", "readme.txt"), nullptr);
    EXPECT_EQ(GetInterface("ShellExecute", nullptr), nullptr);
}

}  // namespace

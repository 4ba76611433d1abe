// The log function, the console ring and the log file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_services.h"
#include "base/config.h"
#include "base/log.h"
#include "quola/mixr.h"
#include "support/test_env.h"

namespace {

class CoreLog : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("quola-log-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_ / "logs");
        std::filesystem::current_path(dir_);
        config = Config{};
        ASSERT_TRUE(AllocateConsoleRing());
        SetLogFileName(7);
    }
    void TearDown() override {
        FreeConsoleRing();
        config = Config{};
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    // Completed line k back from the current one (1 = the newest).
    static std::string Back(int k) { return ConsoleRingLine((ConsoleCurrentLine() - k + kConsoleLines) % kConsoleLines); }
    static std::string Current() { return ConsoleRingLine(ConsoleCurrentLine()); }
    static std::string FileText() {
        std::ifstream in("logs/quo_0007.log");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::filesystem::path old_, dir_;
};

TEST_F(CoreLog, LinesCompleteAtLineFeedsAndReachTheFile) {
    config.log_to_file = 1;
    EXPECT_EQ(Log("a\nb"), 3);
    EXPECT_EQ(Back(1), "a");
    EXPECT_EQ(Current(), "b");
    Log("c\n");
    EXPECT_EQ(Back(1), "bc");
    Log("\n\n");
    EXPECT_EQ(Back(2), "");
    EXPECT_EQ(Back(1), "");
    EXPECT_EQ(FileText(), "a\nbc\n\n\n");
    EXPECT_EQ(std::string(LogFileName()), "logs/quo_0007.log");
}

// A run's log file stops at its limit with one closing line, in the file and the console;
// the console keeps every line.
TEST_F(CoreLog, TheLogFileStopsAtItsLimitWithOneLine) {
    config.log_to_file = 1;
    config.max_log_file_bytes = 20;
    const std::string stop =
        "> logging to the file stopped: this run's log reached its limit of 20 bytes (max_log_file_bytes)";
    Log("0123456789\n");  // 11 bytes with its line feed
    Log("abcdefghi\n");   // 10 more would pass 20
    Log("la");
    Log("ter\n");
    EXPECT_EQ(FileText(), "0123456789\n" + stop + "\n");
    EXPECT_EQ(Back(3), "abcdefghi");
    EXPECT_EQ(Back(2), stop);
    EXPECT_EQ(Back(1), "later");
    // The next run's file starts its own count; 0 is no limit.
    SetLogFileName(8);
    config.max_log_file_bytes = 0;
    for (int i = 0; i < 100; ++i) Log("line %d\n", i);
    std::ifstream in("logs/quo_0008.log");
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    EXPECT_EQ(lines, 100);
}

TEST_F(CoreLog, NoFileWithoutLogToFile) {
    Log("x\n");
    EXPECT_FALSE(std::filesystem::exists("logs/quo_0007.log"));
}

TEST_F(CoreLog, LongLinesKeep127CharactersInRingAndFile) {
    config.log_to_file = 1;
    std::string text(300, 'z');
    Log("%s\n", text.c_str());
    EXPECT_EQ(Back(1), std::string(127, 'z'));
    EXPECT_EQ(FileText(), std::string(127, 'z') + "\n");
    std::string cr = "a\rb\n";
    ConsoleWrite(cr.c_str());
    EXPECT_EQ(Back(1), "a\rb");  // a carriage return is stored like any character
}

TEST_F(CoreLog, RingKeepsTheLatest511CompletedLines) {
    for (int i = 0; i < 600; ++i) Log("line %d\n", i);
    EXPECT_EQ(ConsoleCurrentLine(), 600 % kConsoleLines);
    EXPECT_EQ(Back(1), "line 599");
    EXPECT_EQ(Back(511), "line 89");
    EXPECT_EQ(Current(), "");
}

TEST_F(CoreLog, OversizedMessagesAreCutNotOverflowed) {
    std::string huge(10000, 'q');
    EXPECT_EQ(Log("%s", huge.c_str()), kLogBufferBytes - 1);
    EXPECT_EQ(Current(), std::string(127, 'q'));
}

TEST_F(CoreLog, ConsoleWriteNeverFormats) {
    ConsoleWrite("100%s %d\n");
    EXPECT_EQ(Back(1), "100%s %d");
    LogSink("%n%n\n");
    EXPECT_EQ(Back(1), "%n%n");
}

}  // namespace

// The mixer's feeding thread logs its end while the main thread has half a loader's line
// written: the feeding thread's line comes whole before it, the loader's line stays one.
TEST_F(CoreLog, ALineInPiecesIsNotSplitByTheRunningMixersThread) {
    config.log_to_file = 1;
    TestSetEnv("SDL_AUDIODRIVER", "dummy", false);  // a device that needs no sound card
    MixrInterface* m = GetMixrInterface();
    m->MIXR_SetLogFunction(LogSink);
    ASSERT_TRUE(m->MIXR_InitAudio(22050, 8, 0));
    Log("..caching bitmap '%s' ", "title.png");
    // Shut down from another thread: its line and the ending feeding thread's line both
    // arrive while this thread's line is unfinished.
    std::thread([m] { m->MIXR_ShutdownAudio(); }).join();
    EXPECT_EQ(Back(2), "MIXR_ShutdownAudio ()");
    EXPECT_EQ(Back(1), "MIXR killed feeding thread");
    EXPECT_EQ(Current(), "..caching bitmap 'title.png' ");
    Log("(%dx%dx%d)\n", 64, 32, 32);
    m->MIXR_SetLogFunction(nullptr);
    const std::string text = FileText();
    EXPECT_NE(text.find("MIXR killed feeding thread\n..caching bitmap 'title.png' (64x32x32)\n"), std::string::npos) << text;
}

TEST_F(CoreLog, LinesOfSeveralThreadsNeverMix) {
    config.log_to_file = 1;
    constexpr int kThreads = 4, kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                Log("thread %d line %d ", t, i);
                Log("second piece ");
                Log("end\n");
            }
        });
    for (int i = 0; i < kLines; ++i) {
        Log("main line %d ", i);
        Log("end\n");
    }
    for (std::thread& t : threads) t.join();
    std::istringstream in(FileText());
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        int a = -1, b = -1, n = 0;
        const bool thread_line = std::sscanf(line.c_str(), "thread %d line %d second piece end%n", &a, &b, &n) == 2 &&
                                 n == static_cast<int>(line.size());
        n = 0;
        const bool main_line = std::sscanf(line.c_str(), "main line %d end%n", &a, &n) == 1 && n == static_cast<int>(line.size());
        ASSERT_TRUE(thread_line || main_line) << "a mixed line: '" << line << "'";
    }
    EXPECT_EQ(lines, (kThreads + 1) * kLines);
}

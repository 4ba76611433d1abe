// The log function, the console ring and the log file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/config.h"
#include "core/log.h"

namespace {

class CoreLog : public ::testing::Test {
protected:
    // Starts from default settings, an allocated ring and log number 7, which fixes the file name
    // the tests look for. The logs directory is made here, in a temporary working directory.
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
    // Returns an empty string when the file doesn't exist, so a missing log shows up as a failed
    // comparison.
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
    // The return value is the length of the formatted text, here 3. The "b" has no line feed yet,
    // so it stays in the current line until the next call completes it as "bc".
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

TEST_F(CoreLog, NoFileWithoutLogToFile) {
    Log("x\n");
    EXPECT_FALSE(std::filesystem::exists("logs/quo_0007.log"));
}

TEST_F(CoreLog, LongLinesKeep127CharactersInRingAndFile) {
    config.log_to_file = 1;
    std::string text(300, 'z');
    Log("%s\n", text.c_str());
    // The 173 characters beyond the limit are dropped, not carried over to another line.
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
    // The result is the length after the cut, not the 10000 characters asked for. There is no line
    // feed in the text, so it is checked in the current line.
    EXPECT_EQ(Log("%s", huge.c_str()), kLogBufferBytes - 1);
    EXPECT_EQ(Current(), std::string(127, 'q'));
}

TEST_F(CoreLog, ConsoleWriteNeverFormats) {
    ConsoleWrite("100%s %d\n");
    EXPECT_EQ(Back(1), "100%s %d");
    // Used as a format, %n would make printf write through an argument that was never passed; here
    // it must come out as plain text.
    LogSink("%n%n\n");
    EXPECT_EQ(Back(1), "%n%n");
}

}  // namespace

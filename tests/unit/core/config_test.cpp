// quola.ini parsing, the line reader and the log numbering.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/config.h"

namespace {

// The pointer to member lets one table check different int32_t settings. A row pairs a raw line
// with the value its field must hold after parsing, so a rejected line shows up as that field's
// default, such as 1 for allow_3d_acceleration or 0x7B for screenshot_key.
struct ConfigCase {
    const char* line;
    int32_t Config::*field;
    int32_t expected;
};

TEST(CoreConfig, LinesParseFromTheirFirstCharacter) {
    const ConfigCase cases[] = {
        {"enable_console 1", &Config::enable_console, 1},
        {"  enable_console 1", &Config::enable_console, 0},  // key found, parse from column 0 fails
        {"enable_console\t1", &Config::enable_console, 1},
        {"enable_console x", &Config::enable_console, 0},
        {"log_to_file 1 and more", &Config::log_to_file, 1},
        {"developer_mode 7", &Config::developer_mode, 7},
        {"developer_mode -3", &Config::developer_mode, -3},
        {"allow_3d_acceleration 0", &Config::allow_3d_acceleration, 0},
        // The first key in search order wins: this is read as an enable_console line and fails.
        {"allow_3d_acceleration 0 enable_console", &Config::allow_3d_acceleration, 1},
        {"console_toggle_key \xA7", &Config::console_toggle_key, 167},
        {"console_toggle_key `", &Config::console_toggle_key, 96},
        {"console_toggle_key", &Config::console_toggle_key, 0},
        {"# log_to_file 1", &Config::log_to_file, 0},
        {"nothing here", &Config::enable_console, 0},
        {"nothing here", &Config::screenshot_key, 0x7B},  // F12 by default
        {"screenshot_key F5", &Config::screenshot_key, 0x74},
        {"screenshot_key f24", &Config::screenshot_key, 0x87},
        {"screenshot_key PrintScreen", &Config::screenshot_key, 0x2C},
        {"screenshot_key 0x2C", &Config::screenshot_key, 0x2C},
        {"screenshot_key 44", &Config::screenshot_key, 44},
        {"screenshot_key none", &Config::screenshot_key, 0},
        {"screenshot_key 0", &Config::screenshot_key, 0},
        {"screenshot_key F25", &Config::screenshot_key, 0x7B},  // names no key: the setting stays
        {"screenshot_key 256", &Config::screenshot_key, 0x7B},
        {"screenshot_key 0x", &Config::screenshot_key, 0x7B},
        {"screenshot_key Space", &Config::screenshot_key, 0x7B},
        {" screenshot_key F5", &Config::screenshot_key, 0x7B},
    };
    for (const ConfigCase& c : cases) {
        // A fresh Config for each row keeps a value set by an earlier line from passing as the
        // result of this one.
        Config cfg;
        ParseConfigLine(cfg, c.line);
        EXPECT_EQ(cfg.*c.field, c.expected) << "line '" << c.line << "'";
    }
}

// ReadConfig and ChooseLogNumber take no path, so each test runs with its own scratch directory as
// the working directory. Relative names such as quola.ini and logs then resolve inside it.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        // The process id and test name keep tests that run at the same time in separate processes
        // out of each other's directory.
        dir_ = std::filesystem::temp_directory_path() / ("quola-core-" + std::to_string(getpid()) + "-" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // Step back out first, so the process isn't left in a working directory that remove_all
        // has deleted.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    void Write(const char* name, const std::string& text) {
        // Binary mode writes the bytes as given, which the CR and LF cases depend on. fopen
        // creates no directories, so a parent such as logs must already exist.
        FILE* f = std::fopen(name, "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    std::filesystem::path old_, dir_;
};

using CoreConfigFile = TempDir;

TEST_F(CoreConfigFile, MissingFileGivesDefaults) {
    // config is shared by the tests, and 9 differs from the default. Reading 0 afterwards proves
    // that ReadConfig resets old values even when there is no file.
    config.enable_console = 9;
    ReadConfig();
    EXPECT_EQ(config.enable_console, 0);
    EXPECT_EQ(config.allow_3d_acceleration, 1);
    EXPECT_EQ(config.console_toggle_key, 0);
}

TEST_F(CoreConfigFile, ReadsEveryKeyWithCrLfLines) {
    Write("quola.ini", "enable_console 1\r\nconsole_toggle_key `\r\nlog_to_file 1\r\ndeveloper_mode 2\r\n"
                       "allow_3d_acceleration 0\r\n");
    ReadConfig();
    EXPECT_EQ(config.enable_console, 1);
    EXPECT_EQ(config.console_toggle_key, '`');
    EXPECT_EQ(config.log_to_file, 1);
    EXPECT_EQ(config.developer_mode, 2);
    EXPECT_EQ(config.allow_3d_acceleration, 0);
}

TEST_F(CoreConfigFile, ReadLineCutsAtCrThenLfAndSplitsLongLines) {
    // With a 512-byte buffer, ReadLine returns at most 510 of these characters at once. The 600
    // therefore arrive as 510 and then 90, with none lost at the split.
    std::string long_line(600, 'x');
    Write("t.txt", "a\rb\nc\n" + long_line + "\nlast");
    FILE* f = std::fopen("t.txt", "rb");
    char buf[512];
    ASSERT_TRUE(ReadLine(buf, f));
    EXPECT_STREQ(buf, "a");  // cut at the CR: "b" is dropped with it
    ASSERT_TRUE(ReadLine(buf, f));
    EXPECT_STREQ(buf, "c");
    ASSERT_TRUE(ReadLine(buf, f));
    EXPECT_EQ(std::string(buf), std::string(510, 'x'));
    ASSERT_TRUE(ReadLine(buf, f));
    EXPECT_EQ(std::string(buf), std::string(90, 'x'));
    ASSERT_TRUE(ReadLine(buf, f));
    // A final line without a newline still counts as a line; only the call after it reports the
    // end.
    EXPECT_STREQ(buf, "last");
    EXPECT_FALSE(ReadLine(buf, f));
    std::fclose(f);
}

TEST_F(CoreConfigFile, LogNumberIsTheFirstFreeOne) {
    EXPECT_EQ(ChooseLogNumber(), 1);  // no logs directory at all
    std::filesystem::create_directories("logs");
    Write("logs/quo_0001.log", "");
    Write("logs/quo_0002.log", "");
    Write("logs/quo_0004.log", "");
    // 1, 2 and 4 are taken, so the gap at 3 is filled rather than continuing at 5 after the
    // highest number.
    EXPECT_EQ(ChooseLogNumber(), 3);
}

}  // namespace

#include "core/frame_timing.h"
#include "sys/clock.h"

namespace {

// AdvanceOne takes no arguments, so it finds the current case's clock through this pointer.
FakeClock* tick_clock = nullptr;
void AdvanceOne() { tick_clock->now += 1; }

// start_offset is how many milliseconds of the period have already passed when the wait begins.
struct WaitCase { uint32_t start_offset; int32_t period; uint32_t want_sleeps; uint32_t want_elapsed; };

TEST(CoreFrameTiming, SleepsUntilTwoMillisecondsRemainThenSpins) {
    const WaitCase cases[] = {
        {0, 10, 8, 10},    // sleeps at elapsed 0..7, spins 8 and 9
        {0, 2, 0, 2},      // 1 or 2 ms periods never sleep
        {0, 1, 0, 1},
        {25, 10, 0, 25},   // an overlong frame starts the next one at once, with the full time
        {5, 10, 3, 10},
    };
    for (const WaitCase& c : cases) {
        FakeClock clock;
        clock.now = 0xFFFFFFF0u;  // across the wrap of the 32-bit clock
        // Backdating the last frame simulates work already done: offset 5 with period 10 leaves
        // sleeps at elapsed 5, 6 and 7, then spins at 8 and 9.
        uint32_t last = clock.now - c.start_offset;
        tick_clock = &clock;
        // Fake time doesn't pass by itself, so each spin must move it by one millisecond or the
        // wait would never finish.
        busy_wait_tick = AdvanceOne;
        SysUseFakeClock(&clock);
        FrameWait w = WaitForPeriod(last, c.period);
        // The fake clock is local to this iteration, so it is uninstalled before it goes out of
        // scope.
        SysUseFakeClock(nullptr);
        busy_wait_tick = nullptr;
        EXPECT_EQ(clock.sleeps, c.want_sleeps) << "period " << c.period << " offset " << c.start_offset;
        EXPECT_EQ(w.elapsed, c.want_elapsed) << "period " << c.period << " offset " << c.start_offset;
        // The returned time and elapsed value must agree, so passing now as the next last loses no
        // time, even after the 25 ms frame.
        EXPECT_EQ(w.now, last + w.elapsed);
    }
}

}  // namespace

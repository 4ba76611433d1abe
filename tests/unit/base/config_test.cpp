// quola.ini parsing, the line reader and the log numbering.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/config.h"
#include "base/log.h"
#include "support/log_since.h"
#include "support/test_env.h"

namespace {

// The pointer to member lets one table check different settings; a case looks only at the field it
// names.
struct ConfigCase {
    const char* line;
    int32_t Config::*field;
    int32_t expected;
};

TEST(CoreConfig, LinesParseFromTheirFirstCharacter) {
    // Key names map to Windows virtual-key codes, where F1 is 0x70: F5 is 0x70 + 4 = 0x74 and F24
    // is 0x70 + 23 = 0x87. The toggle key is instead the character's own byte, read as unsigned,
    // so \xA7 gives 167 and not a negative number.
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
        Config cfg;
        ParseConfigLine(cfg, c.line);
        EXPECT_EQ(cfg.*c.field, c.expected) << "line '" << c.line << "'";
    }
}

TEST(CoreConfig, TheLogFileLimitIsAPlainCountOfBytes) {
    // 5000000000 doesn't fit in 32 bits, so the field and the parser must both be 64 bits wide.
    // Twenty nines overflow even that and keep the default, unlike the image limits, where too
    // large a number is cut to the maximum.
    const std::pair<const char*, int64_t> cases[] = {
        {"nothing here", kDefaultMaxLogFileBytes},
        {"max_log_file_bytes 1000", 1000},
        {"max_log_file_bytes 0", 0},  // no limit
        {"max_log_file_bytes 5000000000", 5000000000},
        {"max_log_file_bytes -5", kDefaultMaxLogFileBytes},  // not a count: the setting stays
        {"max_log_file_bytes 10k", kDefaultMaxLogFileBytes},
        {"max_log_file_bytes 99999999999999999999", kDefaultMaxLogFileBytes},
        {"max_log_file_bytes", kDefaultMaxLogFileBytes},
    };
    for (const auto& [line, expected] : cases) {
        Config cfg;
        ParseConfigLine(cfg, line);
        EXPECT_EQ(cfg.max_log_file_bytes, expected) << "line '" << line << "'";
    }
}

// Whole numbers from 1; above the most a setting is cut to it, anything else keeps it.
TEST(CoreConfig, ImageLimitsAreCountsCutToTheirMost) {
    // Both limits are checked for every line, so a key that changed the other setting would be
    // caught.
    struct Case { const char* line; int32_t pixels, memory; };
    // The most for pixels is 1 << 28 = 268435456, so 268435457 comes back one lower. The most for
    // memory is 1 << 20 = 1048576, so 2097152 is halved.
    const Case cases[] = {
        {"max_image_pixels 268435456", 1 << 28, kDefaultMaxImageMemoryMib},
        {"max_image_pixels 1000", 1000, kDefaultMaxImageMemoryMib},
        {"max_image_pixels 268435457", 1 << 28, kDefaultMaxImageMemoryMib},
        {"max_image_pixels 99999999999999999999", 1 << 28, kDefaultMaxImageMemoryMib},
        {"max_image_pixels 0", kDefaultMaxImagePixels, kDefaultMaxImageMemoryMib},
        {"max_image_pixels -5", kDefaultMaxImagePixels, kDefaultMaxImageMemoryMib},
        {"max_image_pixels 4M", kDefaultMaxImagePixels, kDefaultMaxImageMemoryMib},
        {"  max_image_pixels 1000", kDefaultMaxImagePixels, kDefaultMaxImageMemoryMib},  // not at the start
        {"max_image_memory 256", kDefaultMaxImagePixels, 256},
        {"max_image_memory 2097152", kDefaultMaxImagePixels, 1 << 20},
        {"max_image_memory", kDefaultMaxImagePixels, kDefaultMaxImageMemoryMib},
    };
    for (const Case& c : cases) {
        Config cfg;
        ParseConfigLine(cfg, c.line);
        EXPECT_EQ(cfg.max_image_pixels, c.pixels) << "line '" << c.line << "'";
        EXPECT_EQ(cfg.max_image_memory, c.memory) << "line '" << c.line << "'";
    }
}

// The presentation keys: a good value is taken, anything else keeps the value and says why.
TEST(CoreConfig, PresentationKeysTakeTheirValuesOrSayWhyNot) {
    ASSERT_TRUE(AllocateConsoleRing());
    // warning is the start of the one line that must be logged; nullptr means the line must be
    // accepted without logging anything.
    struct Case { const char* line; int32_t Config::*field; int32_t expected; const char* warning; };
    const Case cases[] = {
        {"window_scale 3", &Config::window_scale, 3, nullptr},
        {"window_scale 1", &Config::window_scale, 1, nullptr},
        {"window_scale 16", &Config::window_scale, 16, nullptr},
        {"window_scale 17", &Config::window_scale, 0, "WARNING: quola.ini: window_scale '17' is not 0"},
        {"window_scale -2", &Config::window_scale, 0, "WARNING: quola.ini: window_scale '-2' is not 0"},
        {"window_scale 2x", &Config::window_scale, 0, "WARNING: quola.ini: window_scale '2x' is not 0"},
        {"scale_mode fit", &Config::scale_mode, 1, nullptr},
        {"scale_mode integer", &Config::scale_mode, 0, nullptr},
        {"scale_mode Fit", &Config::scale_mode, 0,
         "WARNING: quola.ini: scale_mode 'Fit' is neither 'integer' nor 'fit'; keeping 'integer'"},
        {"screenshot_scaled 1", &Config::screenshot_scaled, 1, nullptr},
        {"screenshot_scaled yes", &Config::screenshot_scaled, 0,
         "WARNING: quola.ini: screenshot_scaled 'yes' is neither 0"},
    };
    for (const Case& c : cases) {
        Config cfg;
        // Created just before the parse, so that it holds this case's lines and not those of
        // earlier ones.
        LogSince log;
        ParseConfigLine(cfg, c.line);
        EXPECT_EQ(cfg.*c.field, c.expected) << "line '" << c.line << "'";
        if (c.warning) {
            // Stops the test before Lines()[0] is read from an empty list.
            ASSERT_EQ(log.Lines().size(), 1u) << c.line;
            // rfind with position 0 can match only at the start, which makes this a prefix test;
            // the table may leave out the rest of a message.
            EXPECT_EQ(log.Lines()[0].rfind(c.warning, 0), 0u) << log.Lines()[0];
        } else {
            EXPECT_TRUE(log.Lines().empty()) << c.line;
        }
    }
}

// Runs each test inside its own scratch directory, so the relative names quola.ini, t.txt and logs
// resolve there. The process id and the test name in the path keep simultaneous runs apart.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / ("quola-core-" + std::to_string(getpid()) + "-" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // The working directory is restored first, so the process isn't standing in the directory
        // that is about to be deleted.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    void Write(const char* name, const std::string& text) {
        // Binary mode writes the bytes as given, which the CR and LF tests depend on. The name is
        // relative to the scratch directory.
        FILE* f = std::fopen(name, "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    std::filesystem::path old_, dir_;
};

using CoreConfigFile = TempDir;

TEST_F(CoreConfigFile, MissingFileGivesDefaults) {
    // 9 is not the default, so finding 0 afterwards proves that ReadConfig resets the global
    // config even when there is no file to read.
    config.enable_console = 9;
    ReadConfig();
    EXPECT_EQ(config.enable_console, 0);
    EXPECT_EQ(config.allow_3d_acceleration, 1);
    EXPECT_EQ(config.console_toggle_key, 0);
}

TEST_F(CoreConfigFile, FifoDeviceOrHugeFileGivesDefaultsAtOnce) {
    ASSERT_TRUE(AllocateConsoleRing());
    ASSERT_TRUE(TestMakeFifo("quola.ini"));   // reading it would wait for a writer
    config.enable_console = 9;
    LogSince fifo;
    ReadConfig();
    EXPECT_EQ(config.enable_console, 0);
    // Comparing the whole list also requires that this refusal is the only line logged; the two
    // later cases just look for their line.
    EXPECT_EQ(fifo.Lines(), std::vector<std::string>{"WARNING: quola.ini refused: not a regular file (FIFO); using the defaults"});
    std::filesystem::remove("quola.ini");
    std::filesystem::create_symlink("/dev/zero", "quola.ini");   // would be read for ever
    LogSince zero;
    ReadConfig();
    EXPECT_TRUE(zero.Has("WARNING: quola.ini refused: not a regular file (device); using the defaults"));
    std::filesystem::remove("quola.ini");
    {
        Write("quola.ini", "enable_console 1\n");
        // 2LL << 30 is 2147483648, which would overflow a 32-bit int. Growing the file keeps its
        // valid first line, so enable_console staying 0 shows that the size is checked before any
        // line is parsed.
        std::filesystem::resize_file("quola.ini", 2LL << 30);   // 2 GB (sparse): never read line by line
    }
    LogSince huge;
    ReadConfig();
    EXPECT_EQ(config.enable_console, 0);
    EXPECT_TRUE(huge.Has("WARNING: quola.ini refused: 2147483648 bytes, more than the limit of 1048576; using the defaults"));
    FreeConsoleRing();
}

TEST_F(CoreConfigFile, ReadsEveryKeyWithCrLfLines) {
    // The backtick is followed directly by CR LF, so the line ending must not end up in the key's
    // value.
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
    // 600 characters don't fit in the 512-byte buffer, so the line arrives in two reads, 510 and
    // then 90, with none lost between them.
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
    // The last line has no newline and still counts as a line; only the read after it reports the
    // end.
    ASSERT_TRUE(ReadLine(buf, f));
    EXPECT_STREQ(buf, "last");
    EXPECT_FALSE(ReadLine(buf, f));
    std::fclose(f);
}

TEST_F(CoreConfigFile, LogNumberIsTheFirstFreeOne) {
    EXPECT_EQ(ChooseLogNumber(), 1);  // no logs directory at all
    std::filesystem::create_directories("logs");
    Write("logs/quo_0001.log", "");
    Write("logs/quo_0002.log", "");
    // Leaving out 3 separates the first free number from one past the highest, which would be 5.
    // Once the FIFO below takes 3, the search has to pass 4 as well and reaches 5.
    Write("logs/quo_0004.log", "");
    EXPECT_EQ(ChooseLogNumber(), 3);
    ASSERT_TRUE(TestMakeFifo("logs/quo_0003.log"));   // taken, and never opened (it would block)
    EXPECT_EQ(ChooseLogNumber(), 5);
}

}  // namespace

#include "base/frame_timing.h"
#include "sys/clock.h"

namespace {

// busy_wait_tick is a plain function without arguments, so it finds the clock through this global.
// Each test must set it before the wait begins.
FakeClock* tick_clock = nullptr;
// Moves the fake clock on by 1 ms for each turn of the spin loop; the clock would otherwise stand
// still there and the wait would not end.
void AdvanceOne() { tick_clock->now += 1; }

// start_offset is how many milliseconds before the current reading the last frame began;
// want_elapsed counts from that beginning, not from the call.
struct WaitCase { uint32_t start_offset; int32_t period; uint32_t want_sleeps; uint32_t want_elapsed; };

// The wait ends on the first clock reading at or past the period, as before; it gets
// there with one deadline sleep (the fake clock lands on the deadline's millisecond).
TEST(CoreFrameTiming, EndsAtThePeriodAfterOneDeadlineSleep) {
    const WaitCase cases[] = {
        {0, 10, 1, 10},
        {0, 2, 1, 2},
        {0, 1, 1, 1},
        {25, 10, 0, 25},   // an overlong frame starts the next one at once, with the full time
        {10, 10, 0, 10},
        {5, 10, 1, 10},
        {0, -5, 0, 0},     // a period the module wrote below 1 does not wait
    };
    for (const WaitCase& c : cases) {
        FakeClock clock;
        clock.now = 0xFFFFFFF0u;  // across the wrap of the 32-bit clock
        // For {5, 10} the frame began 5 ms ago, so one sleep covers the other 5 and elapsed comes
        // to 10. For {25, 10} the deadline has already passed, so there is no sleep and the full
        // 25 is reported.
        uint32_t last = clock.now - c.start_offset;
        tick_clock = &clock;
        busy_wait_tick = AdvanceOne;
        SysUseFakeClock(&clock);
        WakeLatency wake;
        FrameWait w = WaitForPeriod(last, c.period, wake);
        // The clock lives only for this pass of the loop, so both hooks are cleared before it goes
        // out of scope.
        SysUseFakeClock(nullptr);
        busy_wait_tick = nullptr;
        EXPECT_EQ(clock.sleeps, c.want_sleeps) << "period " << c.period << " offset " << c.start_offset;
        EXPECT_EQ(w.elapsed, c.want_elapsed) << "period " << c.period << " offset " << c.start_offset;
        // Ties the two results together: the reading returned must be the one elapsed was computed
        // from, so the next frame can start from it without losing time.
        EXPECT_EQ(w.now, last + w.elapsed);
    }
}

// A margin of 2 ms (a slow wake-up was seen) sleeps to 2 ms before the end and spins
// the rest; the result is the same.
TEST(CoreFrameTiming, SpinsTheMarginLeftAfterTheSleep) {
    FakeClock clock;
    clock.now = 1000;
    tick_clock = &clock;
    busy_wait_tick = AdvanceOne;
    SysUseFakeClock(&clock);
    WakeLatency wake;
    // 5 ms gives 1.25 x 5 ms + 20 us = 6.27 ms, which is cut to the 2 ms maximum the next line
    // requires.
    RecordWakeLatency(wake, 5000000);
    ASSERT_EQ(SpinMarginNs(wake), 2000000u);
    FrameWait w = WaitForPeriod(1000, 16, wake);
    SysUseFakeClock(nullptr);
    busy_wait_tick = nullptr;
    EXPECT_EQ(clock.sleeps, 1u);
    // Of the 16 ms, one sleep takes 16 - 2 = 14, up to 1014; two ticks of the spin then bring the
    // clock to 1016.
    EXPECT_EQ(clock.slept_ms, 14u);
    EXPECT_EQ(w.elapsed, 16u);
    EXPECT_EQ(w.now, 1016u);
}

// Walks one WakeLatency through its life, so the order of the steps matters: every expectation
// depends on the samples recorded before it.
TEST(CoreFrameTiming, MarginFollowsRecentWakeUpsButNotOneOutlier) {
    WakeLatency wake;
    EXPECT_EQ(SpinMarginNs(wake), 200000u) << "before any sleep";
    // A latency of 0 gives just the fixed 20 us, which the lower bound raises to 30.
    RecordWakeLatency(wake, 0);
    EXPECT_EQ(SpinMarginNs(wake), 30000u) << "never below 30 us";
    RecordWakeLatency(wake, 80000);
    EXPECT_EQ(SpinMarginNs(wake), 120000u) << "1.25 x 80 us + 20 us";
    // Filling all the slots pushes out the 80 us sample. What is left gives 1.25 x 8 us + 20 us =
    // 30 us, exactly the lower bound.
    for (int i = 0; i < WakeLatency::kSamples; ++i) RecordWakeLatency(wake, 8000);
    EXPECT_EQ(SpinMarginNs(wake), 30000u) << "the slow wake-up has aged out";
    // An eighth of 32 samples is 4, so a single slow wake-up is ignored and the margin still comes
    // from the 8 us ones.
    RecordWakeLatency(wake, 900000);
    EXPECT_EQ(SpinMarginNs(wake), 30000u) << "the slowest eighth of 32 is set aside";
    // Together with the 900 us sample, six slow ones are now held. Setting four aside still leaves
    // a 40 ms one, whose margin of about 50 ms is cut to 2 ms.
    for (int i = 0; i < 5; ++i) RecordWakeLatency(wake, 40000000);
    EXPECT_EQ(SpinMarginNs(wake), 2000000u) << "many are not, and the margin stays below 2 ms";
}

}  // namespace

// The crash line the fatal-signal handler writes: signal number and name, what ran and
// the frame, bounded by the buffer it is formed in.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

#include "support/test_env.h"
#include "sys/crash_signal.h"

namespace {

TEST(SysCrashSignal, TheLineNamesSignalCallbackAndFrame) {
    struct Case {
        int signal;
        const char* running;
        int64_t frame;
        bool main_thread;
        const char* line;
    };
    const Case cases[] = {
        {SIGSEGV, "Frame", 42, true, "[FATAL] crash: signal 11 (SIGSEGV) in the module's Frame at frame 42\n"},
        {TestBusErrorSignal(), "Init", 0, true, "[FATAL] crash: signal 7 (SIGBUS) in the module's Init at frame 0\n"},
        {SIGFPE, "host", 9000000000LL, true, "[FATAL] crash: signal 8 (SIGFPE) in the host at frame 9000000000\n"},
        {SIGILL, nullptr, 3, true, "[FATAL] crash: signal 4 (SIGILL) in the host at frame 3\n"},
        {SIGABRT, "Event", 7, false,
         "[FATAL] crash: signal 6 (SIGABRT) in the host (a thread beside the main thread) at frame 7\n"},
    };
    for (const Case& c : cases) {
        if (c.signal == 0) continue;  // the platform has no such signal
        char line[256];
        const size_t length = SysFormatCrashLine(line, sizeof line, c.signal, c.running, c.frame, c.main_thread);
        EXPECT_STREQ(line, c.line);
        EXPECT_EQ(length, std::strlen(c.line));
    }
}

TEST(SysCrashSignal, ASmallBufferCutsTheLine) {
    char line[16];
    std::memset(line, 'x', sizeof line);
    const size_t length = SysFormatCrashLine(line, sizeof line, SIGSEGV, "Frame", 1, true);
    EXPECT_EQ(length, 15u);
    EXPECT_STREQ(line, "[FATAL] crash: ");
}

}  // namespace

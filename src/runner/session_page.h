// The page quola-run's session child shares with the parent that watches it (both
// platforms), and the reports the parent makes from it when the child does not come
// back by itself. Only session_watch*.cpp include this.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

struct WatchPage {
    std::atomic<int64_t> frames_done{0};
    std::atomic<int> crash_signal{0};   // set by the child's fatal-signal handler
    std::atomic<int64_t> crash_frame{0};
    char crash_running[16] = "";        // empty when the crash handler did not see it
    char log_file[64] = "";
    std::atomic<int> log_to_file{0};
};

// The page this process writes (the child) or reads (the parent); null without a watch.
extern WatchPage* watch_page;

// The crash observer the child installs: records the crash line's facts in the page.
void WatchOnCrash(int signal, const char* running, int64_t frame);
// "the session crashed: signal N (NAME) in ... at frame F (C frames completed)" and the logs.
void WatchReportCrash(const std::string& folder, int signal);
// "the session was killed CAUSE after frame F" and the logs; cause is e.g. "by signal 9 (SIGKILL)".
void WatchReportKilled(const std::string& folder, const std::string& cause);

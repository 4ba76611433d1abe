// What both platforms' session watches share: the page's writers in the child and the
// parent's reports of a session that crashed or was killed.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "runner/options.h"
#include "runner/session_page.h"
#include "runner/session_watch.h"
#include "sys/crash_signal.h"

WatchPage* watch_page = nullptr;

namespace {

void CopyText(char* out, size_t size, const char* text) {
    size_t i = 0;
    for (; text && text[i] && i + 1 < size; ++i) out[i] = text[i];
    out[i] = 0;
}

void ReportLogs(const std::string& folder, const char* how) {
    // A game folder that is not writable has its logs in the per-user folder: the log
    // file's name is a full path then, and the stream files are beside it.
    const bool log_file = watch_page->log_to_file.load() && watch_page->log_file[0];
    std::string logs = folder + "/logs";
    if (log_file && IsFullPath(watch_page->log_file)) {
        logs = watch_page->log_file;
        logs.resize(logs.find_last_of("/\\"));
    }
    std::printf("quola-run: logs: %s/stdout.txt, %s/stderr.txt", logs.c_str(), logs.c_str());
    if (log_file) std::printf(", %s", InGameFolder(folder, watch_page->log_file).c_str());
    std::printf("\nquola-run: exit status %d (%s)\n", kExitCrashed, how);
    std::fflush(stdout);
}

}  // namespace

void WatchOnCrash(int signal, const char* running, int64_t frame) {
    if (!watch_page) return;
    watch_page->crash_frame.store(frame);
    CopyText(watch_page->crash_running, sizeof watch_page->crash_running, running);
    watch_page->crash_signal.store(signal);
}

void WatchReportCrash(const std::string& folder, int signal) {
    const char* running = watch_page->crash_running;
    // Empty when the process ended by a fault the crash handler never saw.
    const char* where = !running[0] ? "an unknown place"
                        : std::strcmp(running, "host") == 0 ? "the host"
                                                            : "the module's ";
    const bool in_module = running[0] && std::strcmp(running, "host") != 0;
    std::printf("quola-run: %s: the session crashed: signal %d (%s) in %s%s at frame %" PRId64
                " (%" PRId64 " frames completed)\n",
                folder.c_str(), signal, SysSignalName(signal), where, in_module ? running : "",
                watch_page->crash_frame.load(), watch_page->frames_done.load());
    ReportLogs(folder, "crashed");
}

void WatchReportKilled(const std::string& folder, const std::string& cause) {
    std::printf("quola-run: %s: the session was killed %s after frame %" PRId64 "\n", folder.c_str(), cause.c_str(),
                watch_page->frames_done.load());
    ReportLogs(folder, "killed");
}

void WatchNoteFrame(int64_t frame) {
    if (watch_page) watch_page->frames_done.store(frame);
}

void WatchNoteLogFile(const char* log_file_name, bool log_to_file) {
    if (!watch_page) return;
    CopyText(watch_page->log_file, sizeof watch_page->log_file, log_file_name);
    watch_page->log_to_file.store(log_to_file ? 1 : 0);
}

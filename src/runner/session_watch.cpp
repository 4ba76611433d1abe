// The parent side of quola-run: one shared page that the child writes as it runs (frames
// reached, the log file, the crash its fatal-signal handler saw) and the report made
// from it when the child does not come back by itself.
#include "runner/session_watch.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "runner/options.h"
#include "sys/crash_signal.h"

namespace {

// Splits the process in two around an anonymous shared mapping made before the fork, so both sides
// see the same page at the same address. The child returns from RunSessionInChild and runs the
// session, storing its progress through the WatchNote functions and, on a fatal signal, through
// OnCrash. The parent stays inside that call, passing termination signals on, until the child is
// reaped; only then does it read the page and exit.
struct WatchPage {
    std::atomic<int64_t> frames_done{0};
    std::atomic<int> crash_signal{0};   // set by the child's fatal-signal handler
    std::atomic<int64_t> crash_frame{0};
    char crash_running[16] = "";
    char log_file[64] = "";
    std::atomic<int> log_to_file{0};
};
WatchPage* page = nullptr;
volatile pid_t child = 0;

// Cuts text to fit and always terminates it, so a 16-byte field keeps at most 15 characters; null
// gives an empty string. It allocates nothing, which suits its use from the crash observer.
void CopyText(char* out, size_t size, const char* text) {
    size_t i = 0;
    for (; text && text[i] && i + 1 < size; ++i) out[i] = text[i];
    out[i] = 0;
}

// The signal is stored last: a nonzero crash_signal tells the parent that the frame and the
// running name are already filled in.
void OnCrash(int signal, const char* running, int64_t frame) {
    if (!page) return;
    page->crash_frame.store(frame);
    CopyText(page->crash_running, sizeof page->crash_running, running);
    page->crash_signal.store(signal);
}

void ForwardSignal(int signal) {
    if (child > 0) kill(child, signal);
}

void Report(const std::string& folder, int signal, bool crashed) {
    const int64_t frames = page->frames_done.load();
    if (crashed) {
        const char* running = page->crash_running;
        const bool in_module = running[0] && std::strcmp(running, "host") != 0;
        std::printf("quola-run: %s: the session crashed: signal %d (%s) in %s%s at frame %" PRId64
                    " (%" PRId64 " frames completed)\n",
                    folder.c_str(), signal, SysSignalName(signal), in_module ? "the module's " : "the host",
                    in_module ? running : "", page->crash_frame.load(), frames);
    } else {
        std::printf("quola-run: %s: the session was killed by signal %d (%s) after frame %" PRId64 "\n",
                    folder.c_str(), signal, SysSignalName(signal), frames);
    }
    std::printf("quola-run: logs: %s/logs/stdout.txt, %s/logs/stderr.txt", folder.c_str(), folder.c_str());
    if (page->log_to_file.load() && page->log_file[0]) std::printf(", %s/%s", folder.c_str(), page->log_file);
    std::printf("\nquola-run: exit status %d (%s)\n", kExitCrashed, crashed ? "crashed" : "killed");
    // The caller leaves through _exit, which does not flush stdio, so the report would be lost
    // without this.
    std::fflush(stdout);
}

}  // namespace

bool RunSessionInChild(const std::string& game_folder) {
    void* shared = mmap(nullptr, sizeof(WatchPage), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return false;
    page = new (shared) WatchPage();
    // Output still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The session does not outlive quola-run.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal will come; the changed
        // parent id reveals that.
        if (getppid() != parent) _exit(kExitCrashed);
        SysSetCrashObserver(OnCrash);
        return true;
    }
    child = pid;
    struct sigaction forward {};
    forward.sa_handler = ForwardSignal;
    sigemptyset(&forward.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(s, &forward, nullptr);
    int status = 0;
    // A forwarded signal interrupts the wait, as the handler is installed without SA_RESTART;
    // EINTR just means wait again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) _exit(kExitCrashed);
    }
    // A recorded crash wins over the wait status, so it is reported even if the child then exited
    // normally.
    const int crash = page->crash_signal.load();
    if (WIFSIGNALED(status) || crash != 0) {
        Report(game_folder, crash != 0 ? crash : WTERMSIG(status), crash != 0);
        _exit(kExitCrashed);
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : kExitCrashed);
}

void WatchNoteFrame(int64_t frame) {
    if (page) page->frames_done.store(frame);
}

void WatchNoteLogFile(const char* log_file_name, bool log_to_file) {
    if (!page) return;
    CopyText(page->log_file, sizeof page->log_file, log_file_name);
    page->log_to_file.store(log_to_file ? 1 : 0);
}

// The parent side of quola-run on POSIX: the session runs in a forked child that writes
// the shared page (an anonymous shared mapping) as it goes; the parent forwards the
// termination signals to it and reports a crash or a kill when it does not come back by itself.
#include "runner/session_watch.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

#include "runner/options.h"
#include "runner/session_page.h"
#include "sys/crash_signal.h"

namespace {

volatile pid_t child = 0;

void ForwardSignal(int signal) {
    if (child > 0) kill(child, signal);
}

}  // namespace

bool RunSessionInChild(const std::string& game_folder) {
    void* shared = mmap(nullptr, sizeof(WatchPage), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return false;
    watch_page = new (shared) WatchPage();
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The session does not outlive quola-run.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(kExitCrashed);
        SysSetCrashObserver(WatchOnCrash);
        return true;
    }
    child = pid;
    struct sigaction forward {};
    forward.sa_handler = ForwardSignal;
    sigemptyset(&forward.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(s, &forward, nullptr);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) _exit(kExitCrashed);
    }
    const int crash = watch_page->crash_signal.load();
    if (crash != 0) {
        WatchReportCrash(game_folder, crash);
        _exit(kExitCrashed);
    }
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        WatchReportKilled(game_folder, "by signal " + std::to_string(signal) + " (" + SysSignalName(signal) + ")");
        _exit(kExitCrashed);
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : kExitCrashed);
}

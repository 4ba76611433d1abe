// The fatal-signal handler: forms one line without allocating or locking, hands it to
// the host's log writer and to the terminal's standard error (and the redirected one),
// then lets the signal end the process: a fault is re-raised by returning to the
// faulting instruction with the previous handler back in place.
#include "sys/crash_signal.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstring>

#include "sys/terminal.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

struct CrashState {
    CrashScene scene;
    CrashLineWriter log_writer = nullptr;
    void (*observer)(int, const char*, int64_t) = nullptr;
    struct sigaction previous[kSignalCount];
    bool installed = false;
    pthread_t main_thread{};
    volatile sig_atomic_t handling = 0;
    char line[256];
};
CrashState crash_state;

// Room for a handler on a stack that overflowed.
alignas(16) char alternate_stack[64 * 1024];

int IndexOf(int signal) {
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == signal) return i;
    return -1;
}

void WriteFd(int fd, const char* text, size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, text, length);
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

bool IsFault(int signal, const siginfo_t* info) {
    // A fault raised by the processor comes back when the instruction runs again.
    return info && info->si_code > 0 && signal != SIGABRT;
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
    const int index = IndexOf(signal);
    if (crash_state.handling == 0) {
        crash_state.handling = 1;
        const bool main_thread = pthread_equal(pthread_self(), crash_state.main_thread) != 0;
        const size_t length = SysFormatCrashLine(crash_state.line, sizeof crash_state.line, signal,
                                                 crash_state.scene.running, crash_state.scene.frame, main_thread);
        if (crash_state.log_writer) crash_state.log_writer(crash_state.line, length);
        SysTerminalWrite(crash_state.line, length);
        if (SysTerminalFd() != STDERR_FILENO) WriteFd(STDERR_FILENO, crash_state.line, length);
        if (crash_state.observer) crash_state.observer(signal, crash_state.scene.running, crash_state.scene.frame);
    }
    // Deliberate: docs/deliberate-behaviours.md#crash-signal
    // The handler that was there before (the default, or a sanitizer's) takes the signal.
    if (index >= 0) sigaction(signal, &crash_state.previous[index], nullptr);
    else std::signal(signal, SIG_DFL);
    if (IsFault(signal, info)) return;
    raise(signal);
}

}  // namespace

CrashScene& SysCrashScene() { return crash_state.scene; }

const char* SysSignalName(int signal) {
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGKILL: return "SIGKILL";
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    case SIGPIPE: return "SIGPIPE";
    case SIGQUIT: return "SIGQUIT";
    case SIGALRM: return "SIGALRM";
    default: return "signal";
    }
}

void SysInstallCrashHandler(CrashLineWriter log_writer) {
    crash_state.log_writer = log_writer;
    if (crash_state.installed) return;
    crash_state.installed = true;
    crash_state.main_thread = pthread_self();
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t ours{};
        ours.ss_sp = alternate_stack;
        ours.ss_size = sizeof alternate_stack;
        sigaltstack(&ours, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &crash_state.previous[i]);
}

void SysSetCrashObserver(void (*observer)(int signal, const char* running, int64_t frame)) {
    crash_state.observer = observer;
}

void SysCrashAppendToFile(const char* path, const char* text, size_t length) {
    if (!path || !*path) return;
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    WriteFd(fd, text, length);
    close(fd);
}

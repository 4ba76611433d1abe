// The fatal-signal handler on Windows: the C runtime turns access violations, illegal
// instructions and arithmetic faults into SIGSEGV, SIGILL and SIGFPE, and abort() raises
// SIGABRT. The handler writes the crash line like the POSIX one, then the default action
// ends the process (a fault comes back with the default handler in place).
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <csignal>

#include "sys/crash_signal.h"
#include "sys/terminal.h"
#include "sys/win_text.h"

namespace {

// Installation keeps the log writer and the calling thread's id, then hooks these signals. When
// one arrives, the handler formats the current scene into a static buffer, passes the line to the
// log writer, the terminal and standard error, and tells the observer last. It then restores the
// default action for that signal.
constexpr int kSignals[] = {SIGSEGV, SIGFPE, SIGILL, SIGABRT};

struct CrashState {
    CrashScene scene;
    CrashLineWriter log_writer = nullptr;
    void (*observer)(int, const char*, int64_t) = nullptr;
    bool installed = false;
    DWORD main_thread = 0;
    volatile sig_atomic_t handling = 0;
    char line[256];
};
CrashState crash_state;

void OnFatalSignal(int signal) {
    // A different signal raised while reporting skips the report, so the shared line buffer is not
    // overwritten and reporting cannot recurse.
    if (crash_state.handling == 0) {
        crash_state.handling = 1;
        const bool main_thread = GetCurrentThreadId() == crash_state.main_thread;
        const size_t length = SysFormatCrashLine(crash_state.line, sizeof crash_state.line, signal,
                                                 crash_state.scene.running, crash_state.scene.frame, main_thread);
        if (crash_state.log_writer) crash_state.log_writer(crash_state.line, length);
        SysTerminalWrite(crash_state.line, length);
        // Descriptor 2 is standard error; when the terminal already uses it, a second write would
        // repeat the line.
        if (SysTerminalFd() != 2) _write(2, crash_state.line, static_cast<unsigned>(length));
        if (crash_state.observer) crash_state.observer(signal, crash_state.scene.running, crash_state.scene.frame);
    }
    std::signal(signal, SIG_DFL);
    // An abort comes from a call, with no faulting instruction to run again, so it is raised once
    // more to reach the default action.
    if (signal == SIGABRT) std::raise(signal);
}

}  // namespace

CrashScene& SysCrashScene() { return crash_state.scene; }

const char* SysSignalName(int signal) {
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return "signal";
    }
}

void SysInstallCrashHandler(CrashLineWriter log_writer) {
    crash_state.log_writer = log_writer;
    if (crash_state.installed) return;
    crash_state.installed = true;
    // The first call must come from the main thread, since the crash line's wording depends on
    // this id.
    crash_state.main_thread = GetCurrentThreadId();
    for (int signal : kSignals) std::signal(signal, OnFatalSignal);
}

void SysSetCrashObserver(void (*observer)(int signal, const char* running, int64_t frame)) {
    crash_state.observer = observer;
}

void SysCrashAppendToFile(const char* path, const char* text, size_t length) {
    if (!path || !*path) return;
    const std::wstring wide = WinWide(path);
    // Append access alone makes the write land at the end of the file, and the sharing flags allow
    // other handles to keep reading or writing it.
    HANDLE file = CreateFileW(wide.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
}

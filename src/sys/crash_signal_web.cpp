// Crash reports in a browser page: WebAssembly raises no signals, so a fault (a trap) or
// an abort ends the page's program without a handler of ours; the page's script reports
// it on the console and in the page title (QUOLA EXIT abort). The crash scene is still
// kept for whoever reads it, and the file helper works as on POSIX.
#include "sys/crash_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include "sys/terminal.h"

namespace {

struct CrashState {
    CrashScene scene;
    bool noted = false;
};
CrashState crash_state;

}  // namespace

CrashScene& SysCrashScene() { return crash_state.scene; }

const char* SysSignalName(int signal) {
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

void SysInstallCrashHandler(CrashLineWriter) {
    if (crash_state.noted) return;
    crash_state.noted = true;
    SysTerminalWrite("> no crash handler in a browser: a fault ends the page (title QUOLA EXIT abort)\n");
}

void SysSetCrashObserver(void (*)(int, const char*, int64_t)) {}

void SysCrashAppendToFile(const char* path, const char* text, size_t length) {
    if (!path || !*path) return;
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    for (size_t done = 0; done < length;) {
        const ssize_t n = write(fd, text + done, length - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
}

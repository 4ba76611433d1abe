// The terminal's standard error kept across the redirection of the standard streams.
#include "sys/terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct TerminalState {
    int fd = -1;  // the duplicate of the standard error the program was started with
};
TerminalState terminal_state;

}  // namespace

void SysRedirectStandardStreams(const char* stdout_path, const char* stderr_path) {
    if (terminal_state.fd < 0) {
        // Not inherited by programs the host starts (the desktop handler, for one).
        terminal_state.fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    }
    std::fflush(nullptr);
    if (std::freopen(stderr_path, "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
    if (std::freopen(stdout_path, "w", stdout)) std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

int SysTerminalFd() { return terminal_state.fd >= 0 ? terminal_state.fd : STDERR_FILENO; }

void SysTerminalWrite(const char* text, size_t length) {
    const int fd = SysTerminalFd();
    while (length > 0) {
        const ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

void SysTerminalWrite(const char* text) {
    if (text) SysTerminalWrite(text, std::strlen(text));
}

// The terminal's standard error kept across the redirection of the standard streams,
// on the C runtime's descriptors.
#include <io.h>

#include <cstdio>
#include <cstring>

#include "sys/terminal.h"

namespace {

struct TerminalState {
    int fd = -1;  // the duplicate of the standard error the program was started with
};
TerminalState terminal_state;

}  // namespace

void SysRedirectStandardStreams(const char* stdout_path, const char* stderr_path) {
    if (terminal_state.fd < 0) terminal_state.fd = _dup(2);
    std::fflush(nullptr);
    // The C runtime has no line buffering (_IOLBF buffers fully): both streams are
    // unbuffered, so every log line is in the file at once.
    if (std::freopen(stderr_path, "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
    if (std::freopen(stdout_path, "w", stdout)) std::setvbuf(stdout, nullptr, _IONBF, 0);
}

int SysTerminalFd() { return terminal_state.fd >= 0 ? terminal_state.fd : 2; }

void SysTerminalWrite(const char* text, size_t length) {
    const int fd = SysTerminalFd();
    while (length > 0) {
        const int n = _write(fd, text, static_cast<unsigned>(length > 0x10000 ? 0x10000 : length));
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

void SysTerminalWrite(const char* text) {
    if (text) SysTerminalWrite(text, std::strlen(text));
}

// The terminal's standard error kept across the redirection of the standard streams,
// and the redirection itself onto regular files or the null device.
#include "sys/terminal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sys/fs_kind.h"

namespace {

struct TerminalState {
    int fd = -1;  // the duplicate of the standard error the program was started with
    bool descriptors_taken = false;
};
TerminalState terminal_state;

// "not a regular file (FIFO)", as the other refusals of outside files say it.
std::string NotRegular(mode_t mode) { return std::string("not a regular file (") + SysFileKindName(mode) + ")"; }

// Descriptors 0-2 closed at start are given the null device, lowest first, so that
// each open lands on the number that is missing.
void TakeClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null_fd >= 0 && null_fd != fd) {
            dup2(null_fd, fd);
            close(null_fd);
        }
    }
}

// A regular file at path opened for writing and truncated, or -1 with the reason.
int OpenStreamFile(const char* path, std::string& reason) {
    // Non-blocking: a FIFO without a reader must not hold the start-up; O_NOFOLLOW: a
    // link planted there must not make us truncate its target.
    const int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int err = errno;
        struct stat info{};
        if (lstat(path, &info) == 0 && !S_ISREG(info.st_mode)) reason = NotRegular(info.st_mode);
        else reason = std::strerror(err);
        return -1;
    }
    struct stat info{};
    if (fstat(fd, &info) != 0) reason = std::strerror(errno);
    else if (!S_ISREG(info.st_mode)) reason = NotRegular(info.st_mode);
    if (!reason.empty()) {
        close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (ftruncate(fd, 0) != 0 || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        reason = std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

SysStreamTarget Redirect(FILE* stream, int std_fd, const char* path) {
    SysStreamTarget target;
    std::fflush(stream);
    int fd = path ? OpenStreamFile(path, target.reason) : -1;
    target.in_file = fd >= 0;
    if (fd < 0) fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        target.reason += target.reason.empty() ? "" : "; ";
        target.reason += std::string("the null device cannot be opened either: ") + std::strerror(errno);
        return target;  // the descriptor keeps what it had: it stays taken
    }
    // dup2 keeps the number (and clears close-on-exec on it); the stream stays the same.
    while (dup2(fd, std_fd) < 0 && errno == EINTR) {
    }
    close(fd);
    std::clearerr(stream);
    return target;
}

}  // namespace

SysStreamRedirect SysRedirectStandardStreams(const char* stdout_path, const char* stderr_path) {
    if (!terminal_state.descriptors_taken) {
        TakeClosedStandardDescriptors();
        terminal_state.descriptors_taken = true;
    }
    if (terminal_state.fd < 0) {
        // Not inherited by programs the host starts (the desktop handler, for one).
        terminal_state.fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    }
    std::fflush(nullptr);
    SysStreamRedirect result;
    result.err = Redirect(stderr, STDERR_FILENO, stderr_path);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    result.out = Redirect(stdout, STDOUT_FILENO, stdout_path);
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    return result;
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

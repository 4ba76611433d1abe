// The terminal's standard error kept across the redirection of the standard streams,
// on the C runtime's descriptors, and the redirection itself onto regular files or NUL.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>

#include "sys/terminal.h"
#include "sys/win_text.h"

namespace {

struct TerminalState {
    int fd = -1;  // the duplicate of the standard error the program was started with
    bool descriptors_taken = false;
};
TerminalState terminal_state;

// A GUI program starts without valid descriptors 0-2: each is given NUL.
void TakeClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) != -1 && _get_osfhandle(fd) != -2) continue;
        const int null_fd = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
        if (null_fd >= 0 && null_fd != fd) {
            _dup2(null_fd, fd);
            _close(null_fd);
        }
    }
}

// A regular file at path opened for writing and truncated, as a C runtime descriptor,
// or -1 with the reason. A reparse point (a link) is opened as itself and refused.
int OpenStreamFile(const char* path, std::string& reason) {
    const std::wstring wide = WinWide(path);
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = WinFileErrorText(GetLastError());
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK) reason = "not a regular file (device)";
    else if (!GetFileInformationByHandle(handle, &info)) reason = WinFileErrorText(GetLastError());
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) reason = "not a regular file (link)";
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) reason = "not a regular file (directory)";
    else if (!SetEndOfFile(handle)) reason = WinFileErrorText(GetLastError());
    if (!reason.empty()) {
        CloseHandle(handle);
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_TEXT);
    if (fd < 0) {
        reason = "no descriptor for the file";
        CloseHandle(handle);
    }
    return fd;
}

SysStreamTarget Redirect(FILE* stream, int std_fd, DWORD std_handle, const char* path) {
    SysStreamTarget target;
    std::fflush(stream);
    int fd = path ? OpenStreamFile(path, target.reason) : -1;
    target.in_file = fd >= 0;
    if (fd < 0) fd = _open("NUL", _O_WRONLY | _O_TEXT);
    if (fd < 0) {
        target.reason += target.reason.empty() ? "" : "; ";
        target.reason += "NUL cannot be opened either";
        return target;  // the descriptor keeps what it had
    }
    // A stream that has no descriptor yet (a GUI program) gets one on NUL first, so the
    // file's descriptor can take its number.
    if (_fileno(stream) < 0) std::freopen("NUL", "w", stream);
    const int stream_fd = _fileno(stream) >= 0 ? _fileno(stream) : std_fd;
    _dup2(fd, stream_fd);
    if (stream_fd != std_fd) _dup2(fd, std_fd);
    _close(fd);
    SetStdHandle(std_handle, reinterpret_cast<HANDLE>(_get_osfhandle(std_fd)));
    std::clearerr(stream);
    return target;
}

}  // namespace

SysStreamRedirect SysRedirectStandardStreams(const char* stdout_path, const char* stderr_path) {
    if (!terminal_state.descriptors_taken) {
        // The terminal's own standard error is kept before NUL may take its place.
        if (_get_osfhandle(2) != -1 && _get_osfhandle(2) != -2) terminal_state.fd = _dup(2);
        TakeClosedStandardDescriptors();
        terminal_state.descriptors_taken = true;
    }
    std::fflush(nullptr);
    SysStreamRedirect result;
    // The C runtime has no line buffering (_IOLBF buffers fully): both streams are
    // unbuffered, so every log line is in the file at once.
    result.err = Redirect(stderr, 2, STD_ERROR_HANDLE, stderr_path);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    result.out = Redirect(stdout, 1, STD_OUTPUT_HANDLE, stdout_path);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return result;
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

// Streams whose reads or writes fail, on Windows (which has no custom streams): the
// stream stands on a second handle to the file that has no right to read or write its
// data, so every read or write of the C runtime fails and sets the stream's error flag.
// The runtime's errno for that is its own (EACCES); the injected errnum is kept per
// stream for SysStreamErrno until the faults are cleared (a test double: a stream that
// reuses a closed failing stream's address meanwhile reads as that one once it fails).
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "sys/fs_faults.h"

namespace {

struct FaultyStreams {
    std::mutex lock;
    std::map<FILE*, int> errnums;
};
FaultyStreams& Streams() {
    static FaultyStreams streams;
    return streams;
}

}  // namespace

FILE* SysFaultyStream(int fd, const char* mode, SysFileFault kind, int errnum) {
    (void)kind;   // an input stream is only read, an output stream only written
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    HANDLE weak = INVALID_HANDLE_VALUE;
    const BOOL made = file != INVALID_HANDLE_VALUE &&
                      DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &weak,
                                      FILE_READ_ATTRIBUTES | SYNCHRONIZE, FALSE, 0);
    _close(fd);
    if (!made) return nullptr;
    const bool reads = std::strchr(mode, 'r') != nullptr;
    const int weak_fd = _open_osfhandle(reinterpret_cast<intptr_t>(weak), (reads ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
    if (weak_fd < 0) {
        CloseHandle(weak);
        return nullptr;
    }
    FILE* stream = _fdopen(weak_fd, mode);
    if (stream == nullptr) {
        _close(weak_fd);
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(Streams().lock);
    Streams().errnums[stream] = errnum;
    return stream;
}

void SysForgetFaultyStreams() {
    std::lock_guard<std::mutex> hold(Streams().lock);
    Streams().errnums.clear();
}

int SysStreamErrno(FILE* stream) {
    const int current = errno;
    if (stream == nullptr || !std::ferror(stream)) return current;
    std::lock_guard<std::mutex> hold(Streams().lock);
    const auto found = Streams().errnums.find(stream);
    return found != Streams().errnums.end() ? found->second : current;
}

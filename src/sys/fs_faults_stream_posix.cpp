// Streams whose reads or writes fail with a given errno, on fopencookie (so errno
// carries the injected error itself).
#include <unistd.h>

#include <cerrno>

#include "sys/fs_faults.h"

namespace {

// The state of one failing stream, which owns fd: SysFaultyStream allocates it, the callbacks
// receive it as their cookie, and FaultyClose frees it.
struct FaultyCookie {
    int fd;
    SysFileFault kind;
    int errnum;
};

ssize_t FaultyRead(void* cookie, char* buffer, size_t size) {
    auto* c = static_cast<FaultyCookie*>(cookie);
    if (c->kind == SysFileFault::Read) {
        errno = c->errnum;
        return -1;
    }
    return read(c->fd, buffer, size);
}

ssize_t FaultyWrite(void* cookie, const char* buffer, size_t size) {
    auto* c = static_cast<FaultyCookie*>(cookie);
    if (c->kind == SysFileFault::Write) {
        errno = c->errnum;
        return -1;
    }
    return write(c->fd, buffer, size);
}

int FaultySeek(void* cookie, off64_t* position, int whence) {
    auto* c = static_cast<FaultyCookie*>(cookie);
    // The offset comes in relative to whence and goes back absolute: 0 with SEEK_END on a 10-byte
    // file stores 10.
    const off64_t at = lseek64(c->fd, *position, whence);
    if (at < 0) return -1;
    *position = at;
    return 0;
}

int FaultyClose(void* cookie) {
    auto* c = static_cast<FaultyCookie*>(cookie);
    const int result = close(c->fd);
    delete c;
    return result;
}

}  // namespace

FILE* SysFaultyStream(int fd, const char* mode, SysFileFault kind, int errnum) {
    auto* cookie = new FaultyCookie{fd, kind, errnum};
    FILE* stream = fopencookie(cookie, mode, cookie_io_functions_t{FaultyRead, FaultyWrite, FaultySeek, FaultyClose});
    // Without a stream FaultyClose never runs, so fd and cookie are released here; StreamFor
    // leaves fd alone when a fault was injected.
    if (stream == nullptr) {
        close(fd);
        delete cookie;
    }
    return stream;
}

// Nothing to forget: each errnum lives in its stream's cookie.
void SysForgetFaultyStreams() {}

int SysStreamErrno(FILE* stream) {
    (void)stream;
    // Holds only right after the failing call, before another call changes errno.
    return errno;
}

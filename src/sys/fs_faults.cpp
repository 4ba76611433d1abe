// The test double of file failures: a list of (path, kind, errno) that the opening and
// listing functions consult, and streams whose reads or writes fail with the errno.
#include "sys/fs_faults.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Fault {
    std::string path;
    SysFileFault kind;
    int errnum;
};

struct FaultList {
    std::mutex lock;
    std::vector<Fault> faults;
};
FaultList& Faults() {
    static FaultList list;
    return list;
}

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

void SysInjectFileFault(const char* path, SysFileFault kind, int errnum) {
    if (path == nullptr) return;
    std::lock_guard<std::mutex> hold(Faults().lock);
    Faults().faults.push_back(Fault{path, kind, errnum});
}

void SysClearFileFaults() {
    std::lock_guard<std::mutex> hold(Faults().lock);
    Faults().faults.clear();
}

int SysInjectedFault(const char* path, SysFileFault kind) {
    if (path == nullptr) return 0;
    std::lock_guard<std::mutex> hold(Faults().lock);
    for (const Fault& f : Faults().faults)
        if (f.kind == kind && f.path == path) return f.errnum;
    return 0;
}

FILE* SysFaultyStream(int fd, const char* mode, SysFileFault kind, int errnum) {
    auto* cookie = new FaultyCookie{fd, kind, errnum};
    FILE* stream = fopencookie(cookie, mode, cookie_io_functions_t{FaultyRead, FaultyWrite, FaultySeek, FaultyClose});
    if (stream == nullptr) {
        close(fd);
        delete cookie;
    }
    return stream;
}

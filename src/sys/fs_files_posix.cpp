// Opening outside files for reading without blocking on what is not a regular file,
// and creating output files that never write through a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "sys/fs.h"
#include "sys/fs_kind.h"
#include "sys/fs_faults.h"

namespace {

bool Fail(std::string* reason, const std::string& text) {
    if (reason != nullptr) *reason = text;
    return false;
}

bool FailErrno(std::string* reason, int errnum) {
    return Fail(reason, std::strerror(errnum));
}

// A stream over fd in mode, through the fault double when one is injected for path.
FILE* StreamFor(int fd, const char* path, const char* mode, SysFileFault kind, std::string* reason) {
    const int injected = SysInjectedFault(path, kind);
    FILE* stream = injected != 0 ? SysFaultyStream(fd, mode, kind, injected) : fdopen(fd, mode);
    if (stream == nullptr) {
        const int errnum = errno;
        if (injected == 0) close(fd);
        FailErrno(reason, errnum);
    }
    return stream;
}

// The descriptor of a regular file open for reading, or -1 with the reason.
int OpenRegular(const char* path, int64_t size_limit, int64_t* size_out, std::string* reason) {
    if (path == nullptr || *path == 0) {
        Fail(reason, "no file name");
        return -1;
    }
    if (const int injected = SysInjectedFault(path, SysFileFault::Open)) {
        FailErrno(reason, injected);
        return -1;
    }
    // Non-blocking, so that opening a FIFO without a writer (or a device) returns at once.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        FailErrno(reason, errno);
        return -1;
    }
    struct stat info{};
    if (fstat(fd, &info) != 0) {
        FailErrno(reason, errno);
        close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        Fail(reason, std::string("not a regular file (") + SysFileKindName(info.st_mode) + ")");
        close(fd);
        return -1;
    }
    if (size_limit >= 0 && info.st_size > size_limit) {
        Fail(reason, std::to_string(static_cast<long long>(info.st_size)) + " bytes, more than the limit of " +
                         std::to_string(static_cast<long long>(size_limit)));
        close(fd);
        return -1;
    }
    // A regular file: reads may block as usual again.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        FailErrno(reason, errno);
        close(fd);
        return -1;
    }
    if (size_out != nullptr) *size_out = static_cast<int64_t>(info.st_size);
    return fd;
}

// Removes what may be replaced at dir_fd/name (a file or a link, never followed);
// refuses anything else. Nothing there is fine.
bool ClearTarget(int dir_fd, const char* name, std::string* reason) {
    struct stat info{};
    if (fstatat(dir_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return true;
        return FailErrno(reason, errno);
    }
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
        return Fail(reason, std::string("a ") + SysFileKindName(info.st_mode) + " stands there");
    if (unlinkat(dir_fd, name, 0) != 0 && errno != ENOENT) return FailErrno(reason, errno);
    return true;
}

FILE* CreateAt(int dir_fd, const char* name, const char* path_for_faults, std::string* reason) {
    if (const int injected = SysInjectedFault(path_for_faults, SysFileFault::Open)) {
        FailErrno(reason, injected);
        return nullptr;
    }
    if (!ClearTarget(dir_fd, name, reason)) return nullptr;
    const int fd = openat(dir_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        FailErrno(reason, errno);
        return nullptr;
    }
    return StreamFor(fd, path_for_faults, "wb", SysFileFault::Write, reason);
}

}  // namespace

// Deliberate: docs/deliberate-behaviours.md#regular-files-only
FILE* SysOpenInputFile(const char* path, const char* mode, int64_t size_limit, int64_t* size_out,
                       std::string* reason) {
    const int fd = OpenRegular(path, size_limit, size_out, reason);
    if (fd < 0) return nullptr;
    return StreamFor(fd, path, mode != nullptr ? mode : "rb", SysFileFault::Read, reason);
}

FILE* SysReopenInputFile(FILE* open, std::string* reason) {
    if (open == nullptr) {
        Fail(reason, "no stream");
        return nullptr;
    }
    const int original = fileno(open);
    struct stat before{};
    if (original < 0 || fstat(original, &before) != 0) {
        FailErrno(reason, errno);
        return nullptr;
    }
    // The process's own view of its descriptor opens the file itself, not its name.
    const std::string self = "/proc/self/fd/" + std::to_string(original);
    const int fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        FailErrno(reason, errno);
        return nullptr;
    }
    struct stat after{};
    if (fstat(fd, &after) != 0 || after.st_dev != before.st_dev || after.st_ino != before.st_ino) {
        close(fd);
        Fail(reason, "the system gave another file");
        return nullptr;
    }
    FILE* stream = fdopen(fd, "rb");
    if (stream == nullptr) {
        FailErrno(reason, errno);
        close(fd);
    }
    return stream;
}

FILE* SysCreateOutputFile(const char* path, std::string* reason) {
    if (path == nullptr || *path == 0) {
        Fail(reason, "no file name");
        return nullptr;
    }
    return CreateAt(AT_FDCWD, path, path, reason);
}

FILE* SysCreateFileBeneath(const char* root, const char* relative, std::string* reason) {
    if (root == nullptr || relative == nullptr) {
        Fail(reason, "no file name");
        return nullptr;
    }
    int dir_fd = open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) {
        FailErrno(reason, errno);
        return nullptr;
    }
    const std::string path(relative);
    size_t start = 0;
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
        const std::string part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") {
            close(dir_fd);
            Fail(reason, "bad path component '" + part + "'");
            return nullptr;
        }
        if (mkdirat(dir_fd, part.c_str(), 0777) != 0 && errno != EEXIST) {
            FailErrno(reason, errno);
            close(dir_fd);
            return nullptr;
        }
        // O_NOFOLLOW: a link standing where a directory is expected is refused.
        const int next = openat(dir_fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int errnum = errno;
        struct stat info{};
        const bool is_link =
            next < 0 && fstatat(dir_fd, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
        close(dir_fd);
        if (next < 0) {
            Fail(reason, "'" + path.substr(0, slash) + "': " +
                             (is_link ? std::string("is a link") : std::string(std::strerror(errnum))));
            return nullptr;
        }
        dir_fd = next;
    }
    const std::string name = path.substr(start);
    FILE* stream = nullptr;
    if (name.empty() || name == "." || name == "..")
        Fail(reason, "bad file name '" + name + "'");
    else
        stream = CreateAt(dir_fd, name.c_str(), (std::string(root) + "/" + path).c_str(), reason);
    close(dir_fd);
    return stream;
}

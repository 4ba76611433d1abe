// Opening outside files for reading without blocking on what is not a regular file,
// creating output files that never write through a link, and the file operations
// confined to a folder: each folder below the root is opened with openat and
// O_NOFOLLOW, so a link planted inside never leads out.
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

// Keeps fd, just opened non-blocking, only when it is a regular file within size_limit
// bytes, and makes its reads block as usual again; otherwise closes it. -1 with the reason.
int KeepRegular(int fd, int64_t size_limit, int64_t* size_out, std::string* reason) {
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
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        FailErrno(reason, errno);
        close(fd);
        return -1;
    }
    if (size_out != nullptr) *size_out = static_cast<int64_t>(info.st_size);
    return fd;
}

// Non-blocking, so that opening a FIFO without a writer (or a device) returns at once.
constexpr int kInputFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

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

// A folder descriptor that closes itself.
struct Folder {
    int fd = -1;
    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        if (fd >= 0) close(fd);
    }
};

bool BadPart(const std::string& part) { return part.empty() || part == "." || part == ".."; }

// Opens the folder that holds relative below root without following a link on the way
// (making the missing folders when create is set); leaf gets the last part. On failure
// the folder stays closed, with the reason, and errno says the system's part (0 for a
// bad name or a link).
void OpenFolderBeneath(Folder& dir, const char* root, const std::string& relative, bool create, std::string& leaf,
                       std::string* reason) {
    if (root == nullptr) {
        errno = 0;
        Fail(reason, "no file name");
        return;
    }
    dir.fd = open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd < 0) {
        const int errnum = errno;
        FailErrno(reason, errnum);
        errno = errnum;
        return;
    }
    size_t start = 0;
    for (size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
        const std::string part = relative.substr(start, slash - start);
        if (BadPart(part)) {
            close(dir.fd);
            dir.fd = -1;
            errno = 0;
            Fail(reason, "bad path component '" + part + "'");
            return;
        }
        if (create && mkdirat(dir.fd, part.c_str(), 0777) != 0 && errno != EEXIST) {
            const int errnum = errno;
            close(dir.fd);
            dir.fd = -1;
            FailErrno(reason, errnum);
            errno = errnum;
            return;
        }
        // O_NOFOLLOW: a link standing where a directory is expected is refused.
        const int next = openat(dir.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int errnum = errno;
        struct stat info{};
        const bool is_link =
            next < 0 && fstatat(dir.fd, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
        close(dir.fd);
        dir.fd = next;
        if (next < 0) {
            Fail(reason, "'" + relative.substr(0, slash) + "': " +
                             (is_link ? std::string("is a link") : std::string(std::strerror(errnum))));
            errno = is_link ? 0 : errnum;
            return;
        }
    }
    leaf = relative.substr(start);
    if (BadPart(leaf)) {
        close(dir.fd);
        dir.fd = -1;
        errno = 0;
        Fail(reason, "bad file name '" + leaf + "'");
    }
}

std::string FaultPath(const char* root, const char* relative) {
    return std::string(root != nullptr ? root : "") + "/" + (relative != nullptr ? relative : "");
}

}  // namespace

// Deliberate: docs/deliberate-behaviours.md#regular-files-only
FILE* SysOpenInputFile(const char* path, const char* mode, int64_t size_limit, int64_t* size_out,
                       std::string* reason) {
    if (path == nullptr || *path == 0) {
        Fail(reason, "no file name");
        return nullptr;
    }
    if (const int injected = SysInjectedFault(path, SysFileFault::Open)) {
        FailErrno(reason, injected);
        return nullptr;
    }
    const int opened = open(path, kInputFlags);
    if (opened < 0) {
        FailErrno(reason, errno);
        return nullptr;
    }
    const int fd = KeepRegular(opened, size_limit, size_out, reason);
    if (fd < 0) return nullptr;
    return StreamFor(fd, path, mode != nullptr ? mode : "rb", SysFileFault::Read, reason);
}

FILE* SysOpenInputFileBeneath(const char* root, const char* relative, int64_t size_limit, int64_t* size_out,
                              std::string* reason) {
    const std::string fault_path = FaultPath(root, relative);
    if (const int injected = SysInjectedFault(fault_path.c_str(), SysFileFault::Open)) {
        FailErrno(reason, injected);
        return nullptr;
    }
    Folder dir;
    std::string leaf;
    OpenFolderBeneath(dir, root, relative != nullptr ? relative : "", false, leaf, reason);
    if (dir.fd < 0) return nullptr;
    // O_NOFOLLOW: a link at the name is refused like any other thing that is not a regular file.
    const int opened = openat(dir.fd, leaf.c_str(), kInputFlags | O_NOFOLLOW);
    if (opened < 0) {
        const int errnum = errno;
        struct stat info{};
        if (errnum == ELOOP && fstatat(dir.fd, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
            Fail(reason, "not a regular file (link)");
        else
            FailErrno(reason, errnum);
        return nullptr;
    }
    const int fd = KeepRegular(opened, size_limit, size_out, reason);
    if (fd < 0) return nullptr;
    return StreamFor(fd, fault_path.c_str(), "rb", SysFileFault::Read, reason);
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
    if (relative == nullptr) {
        Fail(reason, "no file name");
        return nullptr;
    }
    Folder dir;
    std::string leaf;
    OpenFolderBeneath(dir, root, relative, true, leaf, reason);
    if (dir.fd < 0) return nullptr;
    return CreateAt(dir.fd, leaf.c_str(), FaultPath(root, relative).c_str(), reason);
}

bool SysRenameBeneath(const char* root, const char* from, const char* to, std::string* reason) {
    if (from == nullptr || to == nullptr) return Fail(reason, "no file name");
    Folder from_dir, to_dir;
    std::string from_leaf, to_leaf;
    OpenFolderBeneath(from_dir, root, from, false, from_leaf, reason);
    if (from_dir.fd < 0) return false;
    OpenFolderBeneath(to_dir, root, to, true, to_leaf, reason);
    if (to_dir.fd < 0) return false;
    if (renameat(from_dir.fd, from_leaf.c_str(), to_dir.fd, to_leaf.c_str()) != 0) return FailErrno(reason, errno);
    fsync(to_dir.fd);  // the rename reaches the disk; a failure here loses nothing already written
    return true;
}

bool SysRemoveFileBeneath(const char* root, const char* relative, std::string* reason) {
    if (relative == nullptr) return Fail(reason, "no file name");
    Folder dir;
    std::string leaf;
    OpenFolderBeneath(dir, root, relative, false, leaf, reason);
    if (dir.fd < 0) return errno == ENOENT;  // no such folder: no such file either
    if (unlinkat(dir.fd, leaf.c_str(), 0) == 0 || errno == ENOENT) return true;
    return FailErrno(reason, errno);
}

bool SysFlushFileToDisk(FILE* file, std::string* reason) {
    if (std::fflush(file) != 0) return FailErrno(reason, SysStreamErrno(file));
    const int fd = fileno(file);   // -1 for the test double's failing streams, which hold no file
    if (fd >= 0 && fsync(fd) != 0) return FailErrno(reason, errno);
    return true;
}

// The per-user data folder on the XDG base directory rules, and file operations confined
// to a folder on POSIX: each folder below the root is opened with openat and O_NOFOLLOW,
// so a link planted inside never leads out; atomic writes go to an exclusive temporary
// file beside the target, then fsync, renameat and fsync of the folder.
#include "sys/user_data.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

std::string Reason() { return std::strerror(errno); }

std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A folder descriptor that closes itself.
struct Folder {
    int fd = -1;
    Folder() = default;
    explicit Folder(int d) : fd(d) {}
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    Folder(Folder&& other) noexcept : fd(other.fd) { other.fd = -1; }
    Folder& operator=(Folder&& other) noexcept {
        std::swap(fd, other.fd);
        return *this;
    }
    ~Folder() {
        if (fd >= 0) close(fd);
    }
};

// Opens the folder that holds name below root, without following a link on the way
// (making missing folders when create is set); leaf gets the last part of name.
Folder OpenParentBeneath(const std::string& root, const std::string& name, bool create, std::string& leaf,
                         std::string& error) {
    Folder dir(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0) {
        error = Reason();
        return dir;
    }
    size_t start = 0;
    for (size_t slash; (slash = name.find('/', start)) != std::string::npos; start = slash + 1) {
        const std::string part = name.substr(start, slash - start);
        if (create && mkdirat(dir.fd, part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = Reason();
            return Folder();
        }
        Folder next(openat(dir.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.fd < 0) {
            const int err = errno;
            struct stat info{};
            const bool link = fstatat(dir.fd, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
            error = "'" + name.substr(0, slash) + "' " + (link ? std::string("is a link") : std::strerror(err));
            errno = err;
            return Folder();
        }
        dir = std::move(next);
    }
    leaf = name.substr(start);
    return dir;
}

// A new temporary file beside leaf in dir, created exclusively; its name in temp.
int CreateTemporary(int dir, const std::string& leaf, std::string& temp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u", static_cast<long>(getpid()), counter++);
        temp = "." + leaf.substr(0, 160) + suffix;
        const int fd = openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string SysUserDataHome() {
    // Deliberate: docs/deliberate-behaviours.md#per-user-folder
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The base directory rules: a relative value is ignored.
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* pw = getpwuid(getuid());
        home = pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : nullptr;
    }
    if (!home) return {};
    std::string base = home;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/.local/share";
}

bool SysCreateDirectories(const std::string& path, std::string* reason) {
    std::string ignored;
    std::string& error = reason ? *reason : ignored;
    if (path.empty()) {
        error = "empty path";
        return false;
    }
    struct stat st{};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        error = "exists and is not a folder";
        return false;
    }
    const std::string parent = ParentOf(path);
    if (parent != path && !SysCreateDirectories(parent, reason)) return false;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = Reason();
        return false;
    }
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "exists and is not a folder";
        return false;
    }
    return true;
}

bool SysIsRealDirectory(const std::string& path) {
    struct stat st{};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SysMoveFolderNoReplace(const std::string& from, const std::string& to, std::string* reason) {
    std::string ignored;
    std::string& error = reason ? *reason : ignored;
    // RENAME_NOREPLACE: a folder made at to meanwhile (another start of a game) stays.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) {
        error = Reason();
        return false;
    }
    // A file system without the flag: plain rename, which never replaces a folder
    // that holds something.
    struct stat st{};
    if (lstat(to.c_str(), &st) == 0 || errno != ENOENT) {
        error = "something stands there";
        return false;
    }
    if (rename(from.c_str(), to.c_str()) != 0) {
        error = Reason();
        return false;
    }
    return true;
}

FILE* SysOpenRegularFileBeneath(const std::string& root, const std::string& name, int64_t* size_out,
                                std::string* reason) {
    std::string ignored;
    std::string& error = reason ? *reason : ignored;
    std::string leaf;
    const Folder dir = OpenParentBeneath(root, name, false, leaf, error);
    if (dir.fd < 0) return nullptr;
    // Non-blocking, so that opening a FIFO does not wait for a writer; O_NOFOLLOW: a link
    // at the name is refused like any other thing that is not a regular file.
    const int fd = openat(dir.fd, leaf.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        struct stat info{};
        const bool link = errno == ELOOP && fstatat(dir.fd, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(info.st_mode);
        error = link ? "a link, not a regular file" : Reason();
        return nullptr;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a regular file";
        close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        error = Reason();
        close(fd);
        return nullptr;
    }
    if (size_out) *size_out = static_cast<int64_t>(st.st_size);
    return f;
}

bool SysWriteFileAtomicBeneath(const std::string& root, const std::string& name, const void* data, size_t size,
                               std::string* reason) {
    std::string ignored;
    std::string& error = reason ? *reason : ignored;
    std::string leaf, temp;
    const Folder dir = OpenParentBeneath(root, name, true, leaf, error);
    if (dir.fd < 0) return false;
    const int fd = CreateTemporary(dir.fd, leaf, temp);
    if (fd < 0) {
        error = Reason();
        return false;
    }
    bool ok = WriteAll(fd, data, size) && fsync(fd) == 0;
    if (!ok) error = Reason();
    if (close(fd) != 0 && ok) {
        ok = false;
        error = Reason();
    }
    if (ok && renameat(dir.fd, temp.c_str(), dir.fd, leaf.c_str()) != 0) {
        ok = false;
        error = Reason();
    }
    if (!ok) {
        unlinkat(dir.fd, temp.c_str(), 0);
        return false;
    }
    fsync(dir.fd);  // the rename reaches the disk; a failure here loses nothing already written
    return true;
}

bool SysRenameBeneath(const std::string& root, const std::string& from, const std::string& to, std::string* reason) {
    std::string ignored;
    std::string& error = reason ? *reason : ignored;
    std::string from_leaf, to_leaf;
    const Folder from_dir = OpenParentBeneath(root, from, false, from_leaf, error);
    if (from_dir.fd < 0) return false;
    const Folder to_dir = OpenParentBeneath(root, to, true, to_leaf, error);
    if (to_dir.fd < 0) return false;
    if (renameat(from_dir.fd, from_leaf.c_str(), to_dir.fd, to_leaf.c_str()) != 0) {
        error = Reason();
        return false;
    }
    fsync(to_dir.fd);
    return true;
}

bool SysRemoveFileBeneath(const std::string& root, const std::string& name, std::string* reason) {
    std::string ignored;
    std::string& error = reason ? *reason : ignored;
    std::string leaf;
    const Folder dir = OpenParentBeneath(root, name, false, leaf, error);
    if (dir.fd < 0) {
        if (errno == ENOENT) return true;  // no such folder: no such file either
        return false;
    }
    if (unlinkat(dir.fd, leaf.c_str(), 0) == 0 || errno == ENOENT) return true;
    error = Reason();
    return false;
}

// The per-user data folder on the XDG base directory rules, and atomic file writes on
// POSIX: mkstemp in the target's folder, write, fsync, rename, fsync of the folder.
#include "sys/user_data.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Reads errno, so call it straight after the failing call, before another call can overwrite the
// code.
std::string Reason() { return std::strerror(errno); }

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".". The root
// gives itself, which SysCreateDirectories relies on to end its recursion.
std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);  // the rename reaches the disk; a failure here loses nothing already written
    close(fd);
}

}  // namespace

std::string SysUserDataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The base directory rules: a relative value is ignored.
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* pw = getpwuid(getuid());
        home = pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : nullptr;
    }
    // Empty tells the caller that neither the environment nor the user database gave an absolute
    // home.
    if (!home) return {};
    std::string base = home;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/.local/share";
}

bool SysCreateDirectories(const std::string& path, std::string& error) {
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
    // Parents are made first: for /a/b/c with only /a present, the calls go up to /a, then make
    // /a/b and /a/b/c on the way back.
    if (parent != path && !SysCreateDirectories(parent, error)) return false;
    // EEXIST is let through because another process may have made the entry since the first stat;
    // the stat below decides whether it is a folder.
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

FILE* SysOpenRegularFile(const std::string& path, int64_t* size_out, std::string& error) {
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = Reason();
        return nullptr;
    }
    struct stat st{};
    // Checks the open descriptor, not the path, so the file tested is the one that will be read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a regular file";
        close(fd);
        return nullptr;
    }
    // The flag was needed only for the open; later reads should block normally.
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

// The target keeps its old content until the rename swaps in the complete new file.
bool SysWriteFileAtomic(const std::string& path, const void* data, size_t size, std::string& error) {
    const std::string folder = ParentOf(path);
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // The temporary file shares the target's folder because rename cannot cross file systems.
    // mkostemp fills in the X's in place, so temp then holds the real name for rename and unlink.
    std::string temp = folder + "/." + base + ".tmp-XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = Reason();
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    bool ok = true;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on
    // incomplete content.
    if (ok && fsync(fd) != 0) ok = false;
    if (!ok) error = Reason();
    // The descriptor is closed on failure too, but an earlier error keeps its reason.
    if (close(fd) != 0 && ok) {
        ok = false;
        error = Reason();
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = Reason();
    }
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}

bool SysRenamePath(const std::string& from, const std::string& to, std::string& error) {
    if (rename(from.c_str(), to.c_str()) != 0) {
        error = Reason();
        return false;
    }
    SyncFolder(ParentOf(to));
    return true;
}

bool SysRemoveFile(const std::string& path, std::string& error) {
    // A file that is already absent counts as removed.
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    error = Reason();
    return false;
}

// The per-user data folder on the XDG base directory rules: where it is, making it with
// its parents, and moving an old one without ever merging or replacing.
#include "sys/user_data.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string Reason() { return std::strerror(errno); }

std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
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

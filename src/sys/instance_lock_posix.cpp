// The single-instance lock: flock on a file named from a hash of the game's name in the
// user's runtime directory, else in the per-user data folder; never in a shared folder
// such as /tmp, where another user could make the file first and hold the lock. The
// descriptor stays open until the process ends, so the kernel drops the lock however
// the process ends.
#include "sys/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sys/instance_name.h"
#include "sys/user_data.h"

namespace {

struct InstanceLockState {
    std::vector<int> held;  // descriptors of the locks taken; never closed
};
InstanceLockState lock_state;

// $XDG_RUNTIME_DIR when it is what the base directory rules promise: an absolute
// folder of this user's that no one else may write to.
std::string RuntimeDir() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    struct stat info{};
    if (dir && dir[0] == '/' && stat(dir, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
        (info.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return dir;
    return {};
}

}  // namespace

std::string SysInstanceLockPath(const char* name) {
    char file[64];
    std::snprintf(file, sizeof file, "quola-%016" PRIx64 ".lock", SysInstanceNameHash(name));
    std::string path = RuntimeDir();
    if (!path.empty()) {
        if (path.back() != '/') path += '/';
        return path + file;
    }
    // The per-user folder; the leading dot keeps the name apart from the games' folders.
    const std::string data = SysUserDataHome();
    if (data.empty()) return {};
    return data + "/quola/." + file;
}

bool SysAcquireInstanceLock(const char* name) {
    const std::string path = SysInstanceLockPath(name);
    if (path.empty()) {
        std::fprintf(stderr, "instance lock: no runtime or per-user folder is known; not checked\n");
        return true;
    }
    std::string error;
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!SysCreateDirectories(folder, &error)) {
        std::fprintf(stderr, "instance lock: cannot make '%s' (%s); not checked\n", folder.c_str(), error.c_str());
        return true;
    }
    // O_NOFOLLOW: a planted link must not make us open another file.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // Another user's file of that name, a read-only directory...: no lock can be made,
        // and refusing to start for that reason would be wrong.
        std::fprintf(stderr, "instance lock: cannot open '%s' (%s); not checked\n", path.c_str(), std::strerror(errno));
        return true;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        close(fd);
        if (err == EWOULDBLOCK) return false;
        // Locks not supported on this file system, say: the check cannot be done.
        std::fprintf(stderr, "instance lock: cannot lock '%s' (%s); not checked\n", path.c_str(), std::strerror(err));
        return true;
    }
    lock_state.held.push_back(fd);
    return true;
}

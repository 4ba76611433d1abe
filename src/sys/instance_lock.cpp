// The single-instance lock: flock on a file named from a hash of the game's name in the
// user's runtime directory. The descriptor stays open until the process ends, so the
// kernel drops the lock however the process ends.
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

namespace {

struct InstanceLockState {
    std::vector<int> held;  // descriptors of the locks taken; never closed
};
InstanceLockState lock_state;

std::string RuntimeDir() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    struct stat info{};
    if (dir && dir[0] == '/' && stat(dir, &info) == 0 && S_ISDIR(info.st_mode)) return dir;
    return "/tmp";
}

}  // namespace

std::string SysInstanceLockPath(const char* name) {
    char file[64];
    std::snprintf(file, sizeof file, "quola-%016" PRIx64 ".lock", SysInstanceNameHash(name));
    std::string path = RuntimeDir();
    if (path.back() != '/') path += '/';
    return path + file;
}

bool SysAcquireInstanceLock(const char* name) {
    const std::string path = SysInstanceLockPath(name);
    // O_NOFOLLOW: in a shared /tmp a planted link must not make us open another file.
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

// Fixture set-up calls of the tests on POSIX.
#include "support/test_env.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

bool TestSetEnv(const char* name, const char* value, bool replace) {
    return ::setenv(name, value, replace ? 1 : 0) == 0;
}

bool TestUnsetEnv(const char* name) { return ::unsetenv(name) == 0; }

std::string TestMakeTempFolder(const std::string& stem) {
    std::string pattern = stem + "XXXXXX";
    // mkdtemp overwrites the six X's in place, so pattern holds the real path once it succeeds.
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

bool TestMakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool TestMakeSymlink(const std::string& target, const std::string& path) {
    return ::symlink(target.c_str(), path.c_str()) == 0;
}

int TestBusErrorSignal() { return SIGBUS; }

bool TestMountSmallDisk(const std::string& path, int kilobytes) {
    // For 64 this reads "size=64k,mode=0777"; the mode lets users other than root write to the
    // disk.
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0777";
    return ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

// MNT_DETACH takes the mount out of the tree at once, even while files on it are open; the kernel
// frees it after the last one closes.
void TestUnmount(const std::string& path) { ::umount2(path.c_str(), MNT_DETACH); }

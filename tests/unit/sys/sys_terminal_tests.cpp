// The redirection of the standard streams: descriptors 0-2 closed at start are taken by
// the null device before any file is opened, so nothing opened later (a display
// connection) can take their numbers; a file that cannot be used leaves its stream on
// the null device. Each case runs in a child process, whose standard streams it changes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/test_env.h"
#include "sys/terminal.h"

namespace {

bool IsNullDevice(int fd) {
    struct stat a{}, b{};
    return fstat(fd, &a) == 0 && stat("/dev/null", &b) == 0 && S_ISCHR(a.st_mode) && a.st_rdev == b.st_rdev;
}

bool IsFile(int fd, const std::string& path) {
    struct stat a{}, b{};
    return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Runs body in a child process; its exit status (0 when every check held), or -1.
template <typename Body>
int InChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SysTerminal, ClosedStandardDescriptorsAreTakenByTheNullDevice) {
    const std::string dir = TestMakeTempFolder("/tmp/quola-sys-terminal-");
    ASSERT_FALSE(dir.empty());
    const std::string out = dir + "/stdout.txt";
    const int result = InChild([&] {
        close(0);
        close(1);
        close(2);
        // Standard output into the file, standard error refused (no folder there).
        const SysStreamRedirect r = SysRedirectStandardStreams(out.c_str(), (dir + "/missing/stderr.txt").c_str());
        int failed = 0;
        if (!r.out.in_file || r.err.in_file || r.err.reason.empty()) failed |= 1;
        if (!IsNullDevice(0) || !IsFile(1, out) || !IsNullDevice(2)) failed |= 2;
        // The next descriptor opened (a display connection, say) is above them.
        const int next = open("/dev/null", O_RDONLY);
        if (next < 3) failed |= 4;
        std::printf("line\n");
        std::fflush(stdout);
        return failed;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Read(out), "line\n");
    std::filesystem::remove_all(dir);
}

}  // namespace

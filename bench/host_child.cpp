// Running the quola program as a child in a temporary game folder.
#include "host_child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

namespace fs = std::filesystem;

bool MakeGameFolder(HostChild& child, const char* module, const char* codec, const std::string& module_ini) {
    std::string templ = (fs::temp_directory_path() / "quola-bench-XXXXXX").string();
    if (!mkdtemp(templ.data())) return false;
    // Recorded before the copies, so after a failed copy RemoveGameFolder can still delete the
    // partly filled folder.
    child.folder = templ;
    std::error_code ec;
    fs::copy_file(module, child.folder / "prog.dll", ec);
    if (ec) return false;
    fs::copy_file(codec, child.folder / "picture_codec.dll", ec);
    if (ec) return false;
    std::ofstream(child.folder / "module.ini") << module_ini;
    return true;
}

bool StartHost(HostChild& child, const char* program, bool x11_display) {
    child.pid = fork();
    if (child.pid < 0) return false;
    if (child.pid == 0) {
        // A relative program path is resolved from the game folder, since this comes before execl.
        // Status 127 makes WaitHost return false, and _exit skips the stdio flushing and exit
        // handlers inherited from the parent.
        if (chdir(child.folder.c_str()) != 0) _exit(127);
        setenv("SDL_VIDEODRIVER", x11_display ? "x11" : "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("QUOLA_MESSAGE_BOX_LOG", "/dev/null", 1);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    return true;
}

bool WaitHost(HostChild& child, rusage* usage) {
    int status = 0;
    rusage ignored{};
    // Needs a successful StartHost first: with pid -1, wait4 would reap any child of the caller.
    const pid_t got = wait4(child.pid, &status, 0, usage ? usage : &ignored);
    child.pid = -1;
    // A child killed by a signal fails WIFEXITED and so counts as a failure.
    return got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RemoveGameFolder(HostChild& child) {
    if (child.folder.empty()) return;
    std::error_code ec;
    fs::remove_all(child.folder, ec);
    child.folder.clear();
}

long long ReadNumber(const HostChild& child, const char* file) {
    std::ifstream in(child.folder / file);
    long long value = -1;
    // A missing file and text that is no number both give -1, just like a stored -1.
    if (!(in >> value)) return -1;
    return value;
}

long long MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, 2 s and 5 ns give 2000000005.
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

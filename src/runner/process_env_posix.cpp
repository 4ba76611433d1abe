// The process pieces of quola-run's start-up on POSIX.
#include "runner/process_env.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

// Chooses a headless driver from the display variables, where an empty one counts as unset, sets
// variables with overwriting, and gives the report its own descriptor.
const char* RunnerHeadlessVideoDriver(bool software_video) {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    if ((x && *x) || (w && *w)) return nullptr;
    return software_video ? "dummy" : "offscreen";
}

void RunnerSetEnv(const char* name, const char* value) { setenv(name, value, 1); }

FILE* RunnerKeepStream(int fd, FILE* fallback) {
    const int copy = dup(fd);
    if (copy < 0) return fallback;
    fcntl(copy, F_SETFD, FD_CLOEXEC);
    FILE* f = fdopen(copy, "w");
    if (!f) {
        // A failed fdopen leaves the descriptor open and ours to close.
        close(copy);
        return fallback;
    }
    setvbuf(f, nullptr, _IOLBF, 0);
    return f;
}

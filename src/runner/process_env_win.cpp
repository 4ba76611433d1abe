// The process pieces of quola-run's start-up on Windows: a variable goes into both the
// C runtime's copy of the environment (getenv) and the process's own (what
// GetEnvironmentVariable and started processes see).
#include <windows.h>
#include <io.h>

#include <cstdlib>

#include "runner/process_env.h"
#include "sys/win_text.h"

const char* RunnerHeadlessVideoDriver(bool software_video) { return software_video ? "dummy" : nullptr; }

void RunnerSetEnv(const char* name, const char* value) {
    SetEnvironmentVariableW(WinWide(name).c_str(), WinWide(value).c_str());
    _putenv_s(name, value);
}

FILE* RunnerKeepStream(int fd, FILE* fallback) {
    const int copy = _dup(fd);
    if (copy < 0) return fallback;
    const intptr_t handle = _get_osfhandle(copy);
    if (handle != -1) SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0);
    FILE* f = _fdopen(copy, "w");
    if (!f) {
        _close(copy);
        return fallback;
    }
    // The C runtime has no line buffering: unbuffered keeps the report's order.
    setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

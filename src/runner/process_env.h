// The process-wide pieces quola-run's start-up changes: environment variables the engine
// and SDL read, and the streams its report goes to.
#pragma once
#include <cstdio>

// Sets name to value for this process and the processes it starts.
void RunnerSetEnv(const char* name, const char* value);
// The video driver --headless chooses (when SDL_VIDEODRIVER is unset), or null for
// SDL's own choice: on POSIX 'dummy' with software video and 'offscreen' (OpenGL through
// EGL) otherwise, unless a display is there; on Windows, which always has a desktop and
// no offscreen driver, 'dummy' with software video only.
const char* RunnerHeadlessVideoDriver(bool software_video);
// A line-buffered stream on a duplicate of the standard stream fd (1 or 2), kept from
// the processes the engine starts, so the report survives the engine's reopening of
// standard output and error onto its logs folder; fallback when it cannot be made.
FILE* RunnerKeepStream(int fd, FILE* fallback);

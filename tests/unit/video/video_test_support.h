// Shared fixtures of the video tests: a module record that records its events, the
// host and drawing state reset between tests, a count of services installations.
#pragma once
#include <string>
#include <vector>

#include "quola/prog.h"

namespace videotest {

struct ModuleDouble {
    ProgInterface record{};
    std::vector<ProgEvent> events;
    std::vector<float> frames;
};
extern ModuleDouble module;
extern int install_software_calls;

// Fresh host, input tables, console, window geometry, video and bitmap state; the module
// record installed with width x height, windowed or not; the log ring allocated.
void ResetAll(int32_t width = 640, int32_t height = 480, bool windowed = true);
// Completed log lines from the ring since the last reset, oldest first.
std::vector<std::string> LogLines();
bool Logged(const std::string& line);

}  // namespace videotest

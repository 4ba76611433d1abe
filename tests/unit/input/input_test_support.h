// Shared fixture of the input tests: a module record that records its events, fresh
// host state and input tables, and the log lines written since the reset.
#pragma once
#include "support/log_since.h"
#include <cstring>
#include <string>
#include <vector>

#include "base/host.h"
#include "base/log.h"
#include "input/input.h"
#include "input/window_proc.h"
#include "quola/prog.h"
#include "sys/messages.h"

namespace inputtest {

struct ModuleDouble {
    ProgInterface record{};
    std::vector<ProgEvent> events;
};
inline ModuleDouble module;
inline int ring_start = 0;

inline int32_t RecordEvent(ProgEvent e) {
    module.events.push_back(e);
    return 0;
}

// A module of width x height with raw mice asked for; everything else from scratch.
inline void ResetAll(int32_t width = 640, int32_t height = 480) {
    host = HostState{};
    module.events.clear();
    module.record = ProgInterface{};
    std::snprintf(module.record.name, sizeof module.record.name, "%s", "Input Test");
    module.record.params.width = width;
    module.record.params.height = height;
    module.record.params.windowed = 1;
    module.record.params.raw_mouse = 1;
    module.record.Event = RecordEvent;
    host.prog = &module.record;
    host.params = module.record.params;
    std::memset(input_state, 0, sizeof input_state);
    std::memset(input_value, 0, sizeof input_value);
    ResetWindowState();
    SysClearMessages();
    AllocateConsoleRing();
    ring_start = ConsoleCurrentLine();
}

// Completed log lines since the reset, each with its line feed.
inline std::vector<std::string> LogLines() {
    std::vector<std::string> lines = LogSince(ring_start).Lines();
    for (std::string& l : lines) l += "\n";
    return lines;
}

// Hands every queued message to the window procedure, as the frame loop's pump does.
inline void Pump() {
    Message m;
    while (SysGetMessage(m)) MainWindowProc(m.id, m.wparam, m.lparam);
}

}  // namespace inputtest

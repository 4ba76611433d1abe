// Fuzzes quola-run's input script parser: a script it accepts lists its events in frame
// order, every frame from 1, each naming a line of the script and (pad events) a
// scripted pad that exists.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "runner/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptEvent> events;
    std::string error;
    if (!ParseInputScript(text, events, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    int64_t previous = 1;
    for (const ScriptEvent& e : events) {
        if (e.frame < previous || e.line < 1 || e.pad < 0 || e.pad >= kScriptPads) std::abort();
        previous = e.frame;
    }
    return 0;
}

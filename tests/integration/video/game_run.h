// One run of the real quola binary with the video test module in a fresh game folder,
// in the background, steered and observed through the module's files.
#pragma once
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "integration/process.h"

class GameRun {
public:
    // module_ini and quola_ini are the two files' texts; env adds to the driver settings.
    GameRun(const std::string& module_ini, const std::string& quola_ini, std::vector<std::string> env);
    ~GameRun();  // asks the module to quit and waits for the process

    const GameFolder& folder() const { return folder_; }
    // ready.txt once its "switches" value is at least `switches`: key -> value.
    std::map<std::string, int> WaitReady(int switches, int timeout_ms = 8000);
    // The lines of events.txt so far.
    std::vector<std::string> Events() const;
    // Index of the first events.txt line at or after `from` that starts with prefix; -1 after timeout.
    int WaitEvent(const std::string& prefix, size_t from = 0, int timeout_ms = 5000) const;
    // The frames=N value at the end of an events.txt line.
    static int FramesOf(const std::string& line);
    void Touch(const std::string& name) const;
    // Waits for the process to end (20 s after its start it is killed and timed_out is set).
    RunResult Wait();
    // The engine's log file of this run.
    std::string Log() const { return folder_.Read("logs/quo_0001.log"); }

private:
    GameFolder folder_;
    std::thread runner_;
    RunResult result_;
    bool done_ = false;
};

// Polls pred every 10 ms until it holds or timeout_ms passed.
template <typename Pred>
bool WaitUntil(Pred pred, int timeout_ms) {
    for (int waited = 0; waited <= timeout_ms; waited += 10) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

// Starting quola-run with arguments for its tests, with its standard output kept (the
// platform half in runner_process_run*.cpp).
#pragma once
#include <string>
#include <vector>

struct RunnerResult {
    int exit_code = -1000;  // -1000 when killed or not started
    bool timed_out = false;
    std::string output;     // standard output and standard error, in order
};

class GameFolder;
// Copies the built demo (prog.dll, data.pak, models/) from demo_dir into folder.
void CopyDemoInto(const std::string& demo_dir, const GameFolder& folder);

// Runs the quola-run binary in directory cwd with args and extra environment entries.
RunnerResult RunRunner(const std::string& cwd, const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {}, int timeout_ms = 20000);

// Starts it without waiting; returns the process id (or -1).
int StartRunner(const std::string& cwd, const std::vector<std::string>& args, const std::string& output_file,
                const std::vector<std::string>& env = {});
// Waits for a process from StartRunner; kills it after timeout_ms.
RunnerResult WaitRunner(int pid, const std::string& output_file, int timeout_ms);
// Ends a run from StartRunner from outside: on POSIX the termination signal, which SDL
// turns into the closing of the window; on Windows quola-run is terminated (its job
// object then ends the session). Wait for it with WaitRunner.
bool EndRunner(int pid);
// The process that runs quola-run's session (quola-run's child), or 0.
int SessionProcessOf(int runner_pid);
// Kills a process at once, as a kill from outside does.
bool KillProcess(int pid);
// How quola-run's report names the end of a session KillProcess ended.
extern const char* const kKilledSessionCause;

// The output file of a run, whole (for the platform halves).
std::string ReadRunnerOutput(const std::string& output_file);

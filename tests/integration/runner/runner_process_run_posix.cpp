// fork/exec of quola-run with its output sent to a file, the wait with a limit, and
// the session's process found in /proc.
#include "runner_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Starts quola-run in a forked child, waits for it with a limit and signals processes by id. The
// id from StartRunner goes to the other functions; WaitRunner reaps it, so signals and the search
// for its child come before that call.
const char* const kKilledSessionCause = "by signal 9 (SIGKILL)";

int StartRunner(const std::string& cwd, const std::vector<std::string>& args, const std::string& output_file,
                const std::vector<std::string>& env) {
    const pid_t pid = fork();
    // A failed fork returns -1 here too, which WaitRunner answers with an untouched result.
    if (pid != 0) return pid;
    // The child leaves by _exit on failure, so the exit handlers and buffered output copied from
    // the test process do not run twice.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    const int fd = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) _exit(127);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    close(fd);
    // putenv keeps the pointer itself; the strings of env stay alive until execv replaces the
    // process.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(QUOLA_RUN_BIN));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(QUOLA_RUN_BIN, argv.data());
    _exit(127);
}

RunnerResult WaitRunner(int pid, const std::string& output_file, int timeout_ms) {
    RunnerResult result;
    if (pid < 0) return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed process, so no zombie stays and its output is complete before it is
            // read.
            waitpid(pid, &status, 0);
            result.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!result.timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    result.output = ReadRunnerOutput(output_file);
    return result;
}

// To kill, 0 and negative ids mean process groups, hence the check.
bool EndRunner(int pid) { return pid > 0 && kill(pid, SIGTERM) == 0; }

bool KillProcess(int pid) { return pid > 0 && kill(pid, SIGKILL) == 0; }

int SessionProcessOf(int runner_pid) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');  // the command name may hold spaces
        if (close == std::string::npos) continue;
        // For "12 (a b) S 7" the rest gives state "S" and parent 7.
        std::istringstream fields(line.substr(close + 1));
        std::string state;
        int parent = 0;
        fields >> state >> parent;
        if (parent == runner_pid) return std::stoi(name);
    }
    return 0;
}

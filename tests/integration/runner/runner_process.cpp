// fork/exec of quola-run with its output sent to a file, and the wait with a limit.
#include "runner_process.h"

#include "integration/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

int StartRunner(const std::string& cwd, const std::vector<std::string>& args, const std::string& output_file,
                const std::vector<std::string>& env) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(cwd.c_str()) != 0) _exit(127);
    const int fd = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) _exit(127);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    close(fd);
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
            waitpid(pid, &status, 0);
            result.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!result.timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    std::ifstream in(output_file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    result.output = ss.str();
    return result;
}

RunnerResult RunRunner(const std::string& cwd, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, int timeout_ms) {
    const std::string output_file = cwd + "/runner_output.txt";
    return WaitRunner(StartRunner(cwd, args, output_file, env), output_file, timeout_ms);
}

void CopyDemoInto(const std::string& demo_dir, const GameFolder& folder) {
    namespace fs = std::filesystem;
    const fs::path demo = demo_dir;
    for (const char* name : {"prog.dll", "data.pak"}) fs::copy_file(demo / name, fs::path(folder.path()) / name);
    fs::copy(demo / "models", fs::path(folder.path()) / "models", fs::copy_options::recursive);
}

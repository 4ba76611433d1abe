// Game folders and child processes for the integration tests.
#include "integration/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

GameFolder::GameFolder() {
    std::string templ = (fs::temp_directory_path() / "quola-game-XXXXXX").string();
    char* made = mkdtemp(templ.data());
    path_ = made ? made : "";
}

GameFolder::~GameFolder() {
    std::error_code ec;
    if (!path_.empty() && !std::getenv("QUOLA_KEEP_TEST_FOLDERS")) fs::remove_all(path_, ec);
}

void GameFolder::Write(const std::string& name, const std::string& text) const {
    std::ofstream(File(name), std::ios::binary) << text;
}

std::string GameFolder::Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void GameFolder::CopyIn(const std::string& from, const std::string& name) const {
    fs::path to = File(name);
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::status(from).permissions());
}

namespace {

RunResult Run(const GameFolder& folder, const std::string& program, const std::vector<std::string>& env,
              const std::function<bool()>& close_when, int timeout_ms) {
    RunResult result;
    const std::string terminal = folder.File(".terminal_stderr");
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.path().c_str()) != 0) _exit(127);
        const int err = open(terminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) {
            dup2(err, STDERR_FILENO);
            close(err);
        }
        for (const std::string& e : env) {
            if (e.find('=') == std::string::npos) unsetenv(e.c_str());
            else putenv(const_cast<char*>(e.c_str()));
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool closed = false;
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.timed_out = true;
            return result;
        }
        if (close_when && !closed && close_when()) {
            kill(pid, SIGTERM);
            closed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.terminal = folder.Read(".terminal_stderr");
    return result;
}

}  // namespace

RunResult RunIn(const GameFolder& folder, const std::string& program, const std::vector<std::string>& env,
                int timeout_ms) {
    return Run(folder, program, env, nullptr, timeout_ms);
}

RunResult RunAndCloseWindow(const GameFolder& folder, const std::string& program, const std::vector<std::string>& env,
                            const std::function<bool()>& ready, int timeout_ms) {
    return Run(folder, program, env, ready, timeout_ms);
}

// Child processes for the integration tests: fork, exec, wait with a limit.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "integration/process.h"

std::string GameFolder::CopyProgram(const std::string& from, const std::string& name) const {
    CopyIn(from, name);
    return File(name);
}

RunResult RunProgram(const GameFolder& folder, const std::string& program, const std::vector<std::string>& env,
                     const std::function<bool()>& close_when, int timeout_ms) {
    RunResult result;
    const std::string terminal = folder.File(".terminal_stderr");
    pid_t pid = fork();
    if (pid == 0) {
        // In the forked child _exit skips the exit handlers and buffered output inherited from the
        // test program.
        if (chdir(folder.path().c_str()) != 0) _exit(127);
        const int err = open(terminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) {
            dup2(err, STDERR_FILENO);
            close(err);
        }
        for (const std::string& e : env) {
            // putenv keeps the pointer instead of copying, so the strings must live until execl.
            // Entries apply in order, a later one overriding an earlier one.
            if (e.find('=') == std::string::npos) unsetenv(e.c_str());
            else putenv(const_cast<char*>(e.c_str()));
        }
        // Returns only on failure, which then shows as exit code 127. A relative program path is
        // resolved inside the game folder because of the chdir above.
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
            // Reaps the killed child so that no zombie stays. The result keeps exit code -1000,
            // signal 0 and an empty terminal text.
            waitpid(pid, &status, 0);
            result.timed_out = true;
            return result;
        }
        // Once the signal is sent close_when is not called again, but the deadline still holds for
        // a child that ignores it.
        if (close_when && !closed && close_when()) {
            kill(pid, SIGTERM);
            closed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child ended by a signal keeps exit code -1000, while one that returns -1 gives 255.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.terminal = folder.Read(".terminal_stderr");
    return result;
}

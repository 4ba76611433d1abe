// A tool beside a test on POSIX: posix_spawn with its output on a pipe; SIGTERM ends it.
#include "support/tool_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/argument_vector.h"

// Spawns the tool with its standard output on a pipe and keeps the process id and the read end in
// State. A pid above 0 means a child not yet waited for, which either WaitExit or the destructor
// reaps. The read end stays open until destruction, so output left in the pipe can be read after
// the exit.
extern char** environ;

struct TestToolProcess::State {
    pid_t pid = -1;
    int output = -1;
};

TestToolProcess::TestToolProcess(const std::string& program, const std::vector<std::string>& args)
    : state_(new State) {
    int out[2];
    if (pipe(out) != 0) return;
    std::vector<char*> argv = ArgumentVector(program, args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&state_->pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) state_->pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With this copy closed, the tool's exit gives ReadLine an end of file instead of a wait.
    close(out[1]);
    state_->output = out[0];
}

TestToolProcess::~TestToolProcess() {
    if (state_->pid > 0) {
        kill(state_->pid, SIGTERM);
        int status = 0;
        waitpid(state_->pid, &status, 0);
    }
    if (state_->output >= 0) close(state_->output);
}

bool TestToolProcess::running() const { return state_->pid > 0; }

std::string TestToolProcess::ReadLine(int timeout_ms) {
    std::string line;
    char c = 0;
    while (line.empty() || line.back() != '\n') {
        pollfd p{state_->output, POLLIN, 0};
        // Reading single bytes leaves whatever follows the newline in the pipe for the next call.
        if (poll(&p, 1, timeout_ms) <= 0 || read(state_->output, &c, 1) != 1) break;
        line += c;
    }
    return line;
}

int TestToolProcess::WaitExit(int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; waited += 10) {
        int status = 0;
        if (state_->pid > 0 && waitpid(state_->pid, &status, WNOHANG) == state_->pid) {
            // A reaped id may be given to another process, so the destructor must not signal it.
            state_->pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        }
        usleep(10000);
    }
    return -1;
}

// The desktop's "open" action on POSIX: posix_spawnp of xdg-open with the text as one
// argument, so no character of the text reaches a shell; the child is reaped by a
// detached thread so no zombie stays behind.
#include "sys/shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <thread>

#include "sys/window.h"

extern char** environ;

namespace {

ShellSteps shell_steps = {SysMinimiseMainWindow, SysSpawnDetached};

void Reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

ShellSteps& SysShellSteps() { return shell_steps; }

bool SysSpawnDetached(const char* const argv[]) {
    if (!argv || !argv[0]) return false;
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return false;
    // The child starts with no blocked signals and default handlers, whatever the
    // engine's threads have set for themselves.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], nullptr, &attr, const_cast<char* const*>(argv), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;
    std::thread(Reap, pid).detach();
    return true;
}

bool SysShellOpen(const char* text) {
    if (!text) return false;
    if (shell_steps.minimise) shell_steps.minimise();
    // xdg-open would read a leading '-' as an option; "./" keeps it the same file name.
    std::string argument = text[0] == '-' ? std::string("./") + text : std::string(text);
    const char* argv[] = {"xdg-open", argument.c_str(), nullptr};
    return shell_steps.spawn && shell_steps.spawn(argv);
}

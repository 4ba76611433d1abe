// The "open" action in a browser page: a web address opens in a new tab of the browser
// (the page stays as it is: a page cannot be minimised); there are no programs to start.
#include "sys/shell.h"

#include <emscripten.h>

#include <cstring>

namespace {

bool SpawnNothing(const char* const*) { return false; }

ShellSteps shell_steps = {nullptr, SpawnNothing};

// A new tab for the address, never the page itself (it would end the game).
EM_JS(int, OpenInNewTab, (const char* text), {
    const opened = window.open(UTF8ToString(text), "_blank", "noopener");
    return opened === null ? 0 : 1;
});

}  // namespace

ShellSteps& SysShellSteps() { return shell_steps; }

bool SysSpawnDetached(const char* const argv[]) { return shell_steps.spawn && shell_steps.spawn(argv); }

bool SysShellOpen(const char* text) {
    if (!text) return false;
    // Only web addresses: a file of the page's own file system means nothing to the browser.
    if (std::strncmp(text, "http://", 7) != 0 && std::strncmp(text, "https://", 8) != 0) return false;
    OpenInNewTab(text);
    return true;  // a blocked pop-up still counts as started: the browser tells the player
}

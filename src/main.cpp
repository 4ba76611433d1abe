// The process entry point: everything happens in the host's start-up.
#include "core/startup.h"

// A bundle's quola started by its path finds its game beside itself. QuolaMain returns
// when the game did not start or when its window was closed; the runtime's exit then
// ends the process, so the module's atexit handlers and static destructors run (only
// its Shutdown callback is skipped on a close).
int main() {
    EnterGameFolderBesideExecutable();
    return QuolaMain();
}

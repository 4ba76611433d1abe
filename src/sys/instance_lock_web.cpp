// The single-instance lock in a browser page: there is none to take (each page is its
// own program with its own files), so every page runs; saying so once on the console.
#include "sys/instance_lock.h"

#include "sys/terminal.h"

bool SysAcquireInstanceLock(const char*) {
    SysTerminalWrite("> no single-instance lock in a browser: every page runs its own game\n");
    return true;
}

std::string SysInstanceLockPath(const char*) { return ""; }

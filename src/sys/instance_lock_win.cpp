// The single-instance check on Windows: a named mutex in the session's namespace, its
// name made from a hash of the game's name. The handle stays open until the process ends,
// so the system drops the mutex however the process ends.
#include <windows.h>

#include <cinttypes>
#include <cstdio>

#include "sys/instance_lock.h"
#include "sys/instance_name.h"
#include "sys/win_text.h"

std::string SysInstanceLockPath(const char* name) {
    char text[64];
    std::snprintf(text, sizeof text, "Local\\quola-%016" PRIx64, SysInstanceNameHash(name));
    return text;
}

bool SysAcquireInstanceLock(const char* name) {
    const std::wstring wide = WinWide(SysInstanceLockPath(name).c_str());
    HANDLE mutex = CreateMutexW(nullptr, FALSE, wide.c_str());
    if (!mutex) {
        // No mutex can be made (a name taken by another kind of object...): the check
        // cannot be done, and refusing to start for that reason would be wrong.
        std::fprintf(stderr, "instance lock: cannot create '%s' (%s); not checked\n",
                     SysInstanceLockPath(name).c_str(), WinErrorText(GetLastError()).c_str());
        return true;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    return true;  // the handle is never closed: the mutex lives as long as the process
}

// The single-instance lock: held until the process ends.
#pragma once
#include <string>

// Tries to take the lock named after name; false when another process holds it.
// The lock file's name is derived from a hash of name, so name never picks a path.
// When no lock file can be made at all, the check cannot be done and the answer is true.
bool SysAcquireInstanceLock(const char* name);
// The lock file used for name: "quola-" + 16 hex digits of the name's FNV-1a 64 hash +
// ".lock" in $XDG_RUNTIME_DIR (when it is an absolute directory), else in /tmp; on
// Windows the name of the mutex, "Local\\quola-" + the same 16 hex digits.
std::string SysInstanceLockPath(const char* name);

// The single-instance lock: held until the process ends.
#pragma once
#include <string>

// Tries to take the lock named after name; false when another process holds it.
// The lock file's name is derived from a hash of name, so name never picks a path.
// When no lock file can be made at all, the check cannot be done and the answer is true.
bool SysAcquireInstanceLock(const char* name);
// The lock file used for name: "quola-" + 16 hex digits of the name's FNV-1a 64 hash +
// ".lock" in $XDG_RUNTIME_DIR (when it is an absolute directory of this user's that
// only this user may write to), else ".quola-<hash>.lock" in the per-user data folder's
// "quola" folder (the parent of the games' UserFiles folders); "" when neither is known.
// Never a shared folder: another user could hold the lock there. On Windows the name of
// the mutex, "Local\\quola-" + the same 16 hex digits: the Local namespace belongs to
// the user's own session, so another user's session cannot take it.
std::string SysInstanceLockPath(const char* name);

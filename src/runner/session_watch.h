// quola-run's session in a child process: the parent waits for it and, when a signal
// ended it (a crash, or a kill from outside), reports the signal, the last frame reached
// and the paths of the game's logs, with its own exit code.
#pragma once
#include <cstdint>
#include <string>

// Forks. Returns in the child, which runs the session; in the parent it waits for the
// child and ends quola-run with the child's exit code, or kExitCrashed after a signal.
// Returns false (no child) when the fork fails; the session then runs in this process.
bool RunSessionInChild(const std::string& game_folder);
// The child tells the parent how far it got (no-ops without a parent watching).
void WatchNoteFrame(int64_t frame);
void WatchNoteLogFile(const char* log_file_name, bool log_to_file);

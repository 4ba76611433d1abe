// Watching folders for files that were written completely: closed after writing, or
// moved into place (how compilers, linkers and editors finish a file). Polled without
// blocking from the main thread.
#pragma once
#include <string>
#include <vector>

struct SysFileWatch;

// A watch without folders; null when the system offers no watching (logged by the caller).
SysFileWatch* SysFileWatchOpen();
void SysFileWatchClose(SysFileWatch* watch);
// Adds a folder (once; adding it again changes nothing); false when it cannot be watched.
bool SysFileWatchAddFolder(SysFileWatch* watch, const std::string& folder);
// Appends "folder/name" for every file completed since the last poll (a name may come
// more than once); never blocks.
void SysFileWatchPoll(SysFileWatch* watch, std::vector<std::string>& completed);
// Why the last open or add failed.
const char* SysFileWatchError();

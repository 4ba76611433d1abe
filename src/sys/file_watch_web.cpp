// Folder watching in a browser page: the page's files change only by the game's own
// writes, and nothing can be rebuilt into a running page, so there is no watching; the
// caller logs the reason.
#include "sys/file_watch.h"

SysFileWatch* SysFileWatchOpen() { return nullptr; }
void SysFileWatchClose(SysFileWatch*) {}
bool SysFileWatchAddFolder(SysFileWatch*, const std::string&) { return false; }
void SysFileWatchPoll(SysFileWatch*, std::vector<std::string>&) {}
const char* SysFileWatchError() { return "no folder watching in a browser"; }

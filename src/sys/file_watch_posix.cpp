// File watching on inotify: IN_CLOSE_WRITE and IN_MOVED_TO of the watched folders, read
// from a non-blocking descriptor.
#include "sys/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

// Turns inotify events into file paths. Each added folder is entered in a map under the kernel's
// watch number, and polling drains the descriptor and uses that map to put the folder back in
// front of an event's bare file name. The error text is shared by all watches and changes only
// when an open or add fails.
struct SysFileWatch {
    int fd = -1;
    std::map<int, std::string> folders;  // watch descriptor -> folder
};

namespace {
std::string watch_error;
}

SysFileWatch* SysFileWatchOpen() {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        watch_error = std::strerror(errno);
        return nullptr;
    }
    auto* watch = new SysFileWatch;
    watch->fd = fd;
    return watch;
}

void SysFileWatchClose(SysFileWatch* watch) {
    if (!watch) return;
    close(watch->fd);
    delete watch;
}

bool SysFileWatchAddFolder(SysFileWatch* watch, const std::string& folder) {
    if (!watch) return false;
    const std::string path = folder.empty() ? "." : folder;
    for (const auto& [wd, name] : watch->folders)
        if (name == path) return true;
    // Another spelling of a watched folder passes the name check above, but inotify returns the
    // same number for it, so the later name replaces the earlier one. IN_ONLYDIR makes a plain
    // file fail.
    const int wd = inotify_add_watch(watch->fd, path.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR);
    if (wd < 0) {
        watch_error = std::strerror(errno);
        return false;
    }
    watch->folders[wd] = path;
    return true;
}

void SysFileWatchPoll(SysFileWatch* watch, std::vector<std::string>& completed) {
    if (!watch) return;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = read(watch->fd, buffer, sizeof buffer);
        if (n <= 0) return;  // EAGAIN: nothing more
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            const auto folder = watch->folders.find(e->wd);
            // Events without a name concern the folder itself, and a queue overflow carries wd -1,
            // which is never in the map.
            if (e->len > 0 && folder != watch->folders.end() && !(e->mask & IN_ISDIR))
                completed.push_back(folder->second + "/" + e->name);
            // Records vary in length: a 16-byte header with len 16 moves on by 32.
            at += static_cast<ssize_t>(sizeof(inotify_event)) + e->len;
        }
    }
}

const char* SysFileWatchError() { return watch_error.c_str(); }

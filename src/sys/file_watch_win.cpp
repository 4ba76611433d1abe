// File watching on Windows: one overlapped ReadDirectoryChangesW per folder, polled
// without waiting. A file written (its last-write time changes), added or renamed into
// place counts as completed; the caller's quiet time decides when it is whole, since
// Windows has no "closed after writing" notice.
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sys/file_watch.h"
#include "sys/win_text.h"

namespace {

// Keeps one directory read outstanding per folder and collects finished ones without waiting. Arm
// starts a read with a fresh event; the poll closes that event, turns the batch into paths and
// arms again; Disarm ends a folder's read before its memory goes. The pending flag ties them
// together: while it is true, the event is open and the buffer and OVERLAPPED belong to the
// system.
constexpr DWORD kNotifyFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

// The system writes into this object while a read runs, so it must keep its address. That is why
// the watch holds folders by unique_ptr: a growing vector then moves only pointers.
struct WatchedFolder {
    std::string name;
    HANDLE directory = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    alignas(DWORD) char buffer[16384];
    bool pending = false;
};

std::string watch_error;

std::string LastError() { return "Windows error " + std::to_string(GetLastError()); }

// Asks for the next batch of changes; false when the folder can no longer be read.
bool Arm(WatchedFolder& f) {
    f.overlapped = OVERLAPPED{};
    f.overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!f.overlapped.hEvent) return false;
    f.pending = ReadDirectoryChangesW(f.directory, f.buffer, sizeof f.buffer, FALSE, kNotifyFilter, nullptr,
                                      &f.overlapped, nullptr) != 0;
    if (!f.pending) CloseHandle(f.overlapped.hEvent);
    return f.pending;
}

void Disarm(WatchedFolder& f) {
    if (f.pending) {
        // Cancelling only asks. The waiting call after it returns once the system has let go of
        // the buffer, which could otherwise be written after it is freed.
        CancelIoEx(f.directory, &f.overlapped);
        DWORD ignored = 0;
        GetOverlappedResult(f.directory, &f.overlapped, &ignored, TRUE);
        CloseHandle(f.overlapped.hEvent);
        f.pending = false;
    }
    if (f.directory != INVALID_HANDLE_VALUE) CloseHandle(f.directory);
    f.directory = INVALID_HANDLE_VALUE;
}

}  // namespace

struct SysFileWatch {
    std::vector<std::unique_ptr<WatchedFolder>> folders;
};

SysFileWatch* SysFileWatchOpen() { return new SysFileWatch; }

void SysFileWatchClose(SysFileWatch* watch) {
    if (!watch) return;
    for (auto& f : watch->folders) Disarm(*f);
    delete watch;
}

bool SysFileWatchAddFolder(SysFileWatch* watch, const std::string& folder) {
    if (!watch) return false;
    const std::string path = folder.empty() ? "." : folder;
    for (const auto& f : watch->folders)
        if (f->name == path) return true;
    auto f = std::make_unique<WatchedFolder>();
    f->name = path;
    const std::wstring wide = WinWide(path.c_str());
    // A directory opens only with FILE_FLAG_BACKUP_SEMANTICS. The share flags let other programs
    // go on writing, renaming and deleting there.
    f->directory = CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (f->directory == INVALID_HANDLE_VALUE || !Arm(*f)) {
        // The error is read before Disarm, whose own system calls could replace it. Disarm copes
        // with a folder that never opened or never armed.
        watch_error = LastError();
        Disarm(*f);
        return false;
    }
    watch->folders.push_back(std::move(f));
    return true;
}

void SysFileWatchPoll(SysFileWatch* watch, std::vector<std::string>& completed) {
    if (!watch) return;
    for (auto& f : watch->folders) {
        // A read armed at the end of a pass may already be finished, so this repeats until one is
        // incomplete or cannot be started.
        while (f->pending) {
            DWORD bytes = 0;
            if (!GetOverlappedResult(f->directory, &f->overlapped, &bytes, FALSE)) {
                if (GetLastError() == ERROR_IO_INCOMPLETE) break;  // nothing yet
                CloseHandle(f->overlapped.hEvent);
                f->pending = false;
                break;
            }
            CloseHandle(f->overlapped.hEvent);
            f->pending = false;
            // bytes 0: the buffer overflowed and the changes are lost; nothing to report.
            for (DWORD at = 0; bytes > 0 && at + sizeof(FILE_NOTIFY_INFORMATION) <= bytes;) {
                const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(f->buffer + at);
                const bool completes = info->Action == FILE_ACTION_ADDED || info->Action == FILE_ACTION_MODIFIED ||
                                       info->Action == FILE_ACTION_RENAMED_NEW_NAME;
                if (completes) {
                    // FileNameLength counts bytes and the name has no terminator: 16 bytes are 8
                    // characters.
                    const std::wstring name(info->FileName, info->FileNameLength / sizeof(WCHAR));
                    const std::wstring full = WinWide((f->name + "/").c_str()) + name;
                    const DWORD attributes = GetFileAttributesW(full.c_str());
                    // Only a name known to be a directory is dropped; one whose attributes cannot
                    // be read, perhaps already gone, is still reported.
                    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                        completed.push_back(f->name + "/" + WinUtf8(name.c_str()));
                }
                if (info->NextEntryOffset == 0) break;
                at += info->NextEntryOffset;
            }
            // Arming comes after the last record is read, because it hands the same buffer back to
            // the system.
            Arm(*f);
        }
    }
}

const char* SysFileWatchError() { return watch_error.c_str(); }

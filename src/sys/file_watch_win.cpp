// File watching on Windows: ReadDirectoryChangesW on each watched folder, with an
// overlapped read that the poll checks without waiting. Windows reports no "closed after
// writing": a file counts as completed when it was written to (FILE_ACTION_MODIFIED) or
// renamed or moved into place (FILE_ACTION_RENAMED_NEW_NAME, FILE_ACTION_ADDED), so a
// name may come several times while it is written, as the header allows.
#include <windows.h>

#include <memory>

#include "sys/file_watch.h"
#include "sys/win_text.h"

namespace {

std::string watch_error;

struct Folder {
    std::string path;
    HANDLE dir = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    alignas(DWORD) unsigned char buffer[16384];
    bool pending = false;
};

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE;

bool Arm(Folder& f) {
    ResetEvent(f.overlapped.hEvent);
    f.pending = ReadDirectoryChangesW(f.dir, f.buffer, sizeof f.buffer, FALSE, kChanges, nullptr, &f.overlapped,
                                      nullptr) != 0;
    if (!f.pending) watch_error = WinErrorText(GetLastError());
    return f.pending;
}

}  // namespace

struct SysFileWatch {
    std::vector<std::unique_ptr<Folder>> folders;
};

SysFileWatch* SysFileWatchOpen() { return new SysFileWatch; }

void SysFileWatchClose(SysFileWatch* watch) {
    if (!watch) return;
    for (auto& f : watch->folders) {
        if (f->pending) {
            CancelIoEx(f->dir, &f->overlapped);
            DWORD bytes = 0;
            GetOverlappedResult(f->dir, &f->overlapped, &bytes, TRUE);
        }
        CloseHandle(f->dir);
        CloseHandle(f->overlapped.hEvent);
    }
    delete watch;
}

bool SysFileWatchAddFolder(SysFileWatch* watch, const std::string& folder) {
    if (!watch) return false;
    const std::string path = folder.empty() ? "." : folder;
    for (const auto& f : watch->folders)
        if (f->path == path) return true;
    auto f = std::make_unique<Folder>();
    f->path = path;
    f->dir = CreateFileW(WinWide(path.c_str()).c_str(), FILE_LIST_DIRECTORY,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (f->dir == INVALID_HANDLE_VALUE) {
        watch_error = WinErrorText(GetLastError());
        return false;
    }
    f->overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!f->overlapped.hEvent || !Arm(*f)) {
        if (!f->overlapped.hEvent) watch_error = WinErrorText(GetLastError());
        else CloseHandle(f->overlapped.hEvent);
        CloseHandle(f->dir);
        return false;
    }
    watch->folders.push_back(std::move(f));
    return true;
}

void SysFileWatchPoll(SysFileWatch* watch, std::vector<std::string>& completed) {
    if (!watch) return;
    for (auto& f : watch->folders) {
        while (f->pending) {
            DWORD bytes = 0;
            if (!GetOverlappedResult(f->dir, &f->overlapped, &bytes, FALSE)) {
                if (GetLastError() == ERROR_IO_INCOMPLETE) break;  // nothing yet
                f->pending = false;
                Arm(*f);
                break;
            }
            // bytes == 0: more changes than the buffer held; they are lost, as inotify's overflow.
            for (DWORD at = 0; bytes > 0 && at + sizeof(FILE_NOTIFY_INFORMATION) <= bytes;) {
                const auto* e = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(f->buffer + at);
                if (e->Action == FILE_ACTION_MODIFIED || e->Action == FILE_ACTION_ADDED ||
                    e->Action == FILE_ACTION_RENAMED_NEW_NAME) {
                    const std::wstring name(e->FileName, e->FileNameLength / sizeof(wchar_t));
                    const std::string full = f->path + "/" + WinUtf8(name.c_str());
                    const DWORD attributes = GetFileAttributesW(WinWide(full.c_str()).c_str());
                    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                        completed.push_back(full);
                }
                if (e->NextEntryOffset == 0) break;
                at += e->NextEntryOffset;
            }
            f->pending = false;
            if (!Arm(*f)) break;
        }
    }
}

const char* SysFileWatchError() { return watch_error.c_str(); }

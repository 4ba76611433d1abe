// Opening outside files for reading only when they are regular files on disk (a pipe or
// device is refused without waiting on it), and creating output files that never write
// through a link, on the wide-character APIs.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "sys/fs.h"
#include "sys/fs_faults.h"
#include "sys/win_text.h"

namespace {

bool Fail(std::string* reason, const std::string& text) {
    if (reason != nullptr) *reason = text;
    return false;
}

bool FailLast(std::string* reason) { return Fail(reason, WinFileErrorText(GetLastError())); }

// A stream over the handle in mode (the stream owns it), through the fault double when
// one is injected for path.
FILE* StreamFor(HANDLE handle, int flags, const char* path, const char* mode, SysFileFault kind, std::string* reason) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        Fail(reason, "cannot make a descriptor");
        return nullptr;
    }
    const int injected = SysInjectedFault(path, kind);
    FILE* stream = injected != 0 ? SysFaultyStream(fd, mode, kind, injected) : _fdopen(fd, mode);
    if (stream == nullptr) {
        const int errnum = errno;
        if (injected == 0) _close(fd);
        Fail(reason, std::strerror(errnum));
    }
    return stream;
}

// A regular file open for reading, or INVALID_HANDLE_VALUE with the reason.
HANDLE OpenRegular(const char* path, int64_t size_limit, int64_t* size_out, std::string* reason) {
    if (path == nullptr || *path == 0) {
        Fail(reason, "no file name");
        return INVALID_HANDLE_VALUE;
    }
    if (const int injected = SysInjectedFault(path, SysFileFault::Open)) {
        Fail(reason, std::strerror(injected));
        return INVALID_HANDLE_VALUE;
    }
    const std::wstring wide = WinWide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        Fail(reason, "not a regular file (directory)");
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        FailLast(reason);
        return INVALID_HANDLE_VALUE;
    }
    const DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        Fail(reason, type == FILE_TYPE_PIPE ? "not a regular file (FIFO)" : "not a regular file (device)");
        CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) {
        FailLast(reason);
        CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    if (size_limit >= 0 && size.QuadPart > size_limit) {
        Fail(reason, std::to_string(static_cast<long long>(size.QuadPart)) + " bytes, more than the limit of " +
                         std::to_string(static_cast<long long>(size_limit)));
        CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    if (size_out != nullptr) *size_out = static_cast<int64_t>(size.QuadPart);
    return handle;
}

// Removes what may be replaced at path (a file, or a link itself, never its target);
// refuses a directory. Nothing there is fine.
bool ClearTarget(const std::wstring& path, std::string* reason) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
        return FailLast(reason);
    }
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !link) return Fail(reason, "a directory stands there");
    const BOOL removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    if (!removed && GetLastError() != ERROR_FILE_NOT_FOUND) return FailLast(reason);
    return true;
}

FILE* CreateAt(const std::wstring& path, const char* path_for_faults, std::string* reason) {
    if (const int injected = SysInjectedFault(path_for_faults, SysFileFault::Open)) {
        Fail(reason, std::strerror(injected));
        return nullptr;
    }
    if (!ClearTarget(path, reason)) return nullptr;
    // CREATE_NEW fails when anything (a link planted since) stands there.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        FailLast(reason);
        return nullptr;
    }
    return StreamFor(handle, _O_WRONLY, path_for_faults, "wb", SysFileFault::Write, reason);
}

}  // namespace

// Deliberate: docs/deliberate-behaviours.md#regular-files-only
FILE* SysOpenInputFile(const char* path, const char* mode, int64_t size_limit, int64_t* size_out,
                       std::string* reason) {
    HANDLE handle = OpenRegular(path, size_limit, size_out, reason);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    const char* stream_mode = mode != nullptr ? mode : "rb";
    return StreamFor(handle, _O_RDONLY | (std::strchr(stream_mode, 't') ? _O_TEXT : 0), path, stream_mode,
                     SysFileFault::Read, reason);
}

FILE* SysReopenInputFile(FILE* open, std::string* reason) {
    if (open == nullptr) {
        Fail(reason, "no stream");
        return nullptr;
    }
    const HANDLE original = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(open)));
    if (original == INVALID_HANDLE_VALUE) {
        Fail(reason, "no handle");
        return nullptr;
    }
    HANDLE handle = ReOpenFile(original, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    if (handle == INVALID_HANDLE_VALUE) {
        FailLast(reason);
        return nullptr;
    }
    return StreamFor(handle, _O_RDONLY, "", "rb", SysFileFault::Read, reason);
}

FILE* SysCreateOutputFile(const char* path, std::string* reason) {
    if (path == nullptr || *path == 0) {
        Fail(reason, "no file name");
        return nullptr;
    }
    return CreateAt(WinWide(path), path, reason);
}

FILE* SysCreateFileBeneath(const char* root, const char* relative, std::string* reason) {
    if (root == nullptr || relative == nullptr) {
        Fail(reason, "no file name");
        return nullptr;
    }
    const std::string path(relative);
    std::string folder(root);
    size_t start = 0;
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
        const std::string part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == ".." || part.find_first_of("\\:") != std::string::npos) {
            Fail(reason, "bad path component '" + part + "'");
            return nullptr;
        }
        folder += "/" + part;
        const std::wstring wide = WinWide(folder.c_str());
        if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            FailLast(reason);
            return nullptr;
        }
        // A link (symbolic link or junction) where a directory is expected is refused.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            Fail(reason, "'" + path.substr(0, slash) + "': " +
                             ((attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
                                  ? std::string("is a link")
                                  : std::string("not a directory")));
            return nullptr;
        }
    }
    const std::string name = path.substr(start);
    if (name.empty() || name == "." || name == ".." || name.find_first_of("\\:") != std::string::npos) {
        Fail(reason, "bad file name '" + name + "'");
        return nullptr;
    }
    const std::string full = std::string(root) + "/" + path;
    return CreateAt(WinWide(full.c_str()), full.c_str(), reason);
}

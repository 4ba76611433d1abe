// Opening outside files for reading only when they are regular files on disk (a pipe or
// device is refused without waiting on it), creating output files that never write
// through a link, and the file operations confined to a folder (no folder below the root
// may be a reparse point: a link or junction), on the wide-character APIs.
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

// Keeps handle, just opened for reading, only when it is a regular file on disk within
// size_limit bytes (a reparse point opened itself is refused too); otherwise closes it.
// INVALID_HANDLE_VALUE with the reason.
HANDLE KeepRegular(HANDLE handle, int64_t size_limit, int64_t* size_out, std::string* reason) {
    const DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        Fail(reason, type == FILE_TYPE_PIPE ? "not a regular file (FIFO)" : "not a regular file (device)");
        CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
        FailLast(reason);
        CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
        Fail(reason, (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? "not a regular file (link)"
                                                                           : "not a regular file (directory)");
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

// Opens path for reading (extra_flags: FILE_FLAG_OPEN_REPARSE_POINT to open a link
// itself) and keeps it when it is a regular file.
HANDLE OpenRegular(const std::wstring& wide, DWORD extra_flags, int64_t size_limit, int64_t* size_out,
                   std::string* reason) {
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (link && (extra_flags & FILE_FLAG_OPEN_REPARSE_POINT)) {
            Fail(reason, "not a regular file (link)");
            return INVALID_HANDLE_VALUE;
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            Fail(reason, "not a regular file (directory)");
            return INVALID_HANDLE_VALUE;
        }
    }
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | extra_flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        FailLast(reason);
        return INVALID_HANDLE_VALUE;
    }
    return KeepRegular(handle, size_limit, size_out, reason);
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

bool BadPart(const std::string& part) {
    return part.empty() || part == "." || part == ".." || part.find_first_of("\\:") != std::string::npos;
}

// The full path of relative below root, after checking (and with create, making) each
// folder on the way: none may be a reparse point (a link or junction). "" with the
// reason; GetLastError then says the system's part (ERROR_SUCCESS for a bad name or a link).
std::string PathBeneath(const char* root, const std::string& relative, bool create, std::string* reason) {
    if (root == nullptr) {
        SetLastError(ERROR_SUCCESS);
        Fail(reason, "no file name");
        return {};
    }
    std::string folder(root);
    size_t start = 0;
    for (size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
        const std::string part = relative.substr(start, slash - start);
        if (BadPart(part)) {
            Fail(reason, "bad path component '" + part + "'");
            SetLastError(ERROR_SUCCESS);
            return {};
        }
        folder += "/" + part;
        const std::wstring wide = WinWide(folder.c_str());
        if (create && !CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            const DWORD code = GetLastError();
            Fail(reason, WinFileErrorText(code));
            SetLastError(code);
            return {};
        }
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD code = GetLastError();
            Fail(reason, "'" + relative.substr(0, slash) + "': " + WinFileErrorText(code));
            SetLastError(code);
            return {};
        }
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            Fail(reason, "'" + relative.substr(0, slash) + "': " +
                             ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? std::string("is a link")
                                                                          : std::string("not a directory")));
            SetLastError(ERROR_SUCCESS);
            return {};
        }
    }
    const std::string name = relative.substr(start);
    if (BadPart(name)) {
        Fail(reason, "bad file name '" + name + "'");
        SetLastError(ERROR_SUCCESS);
        return {};
    }
    return std::string(root) + "/" + relative;
}

}  // namespace

// Deliberate: docs/deliberate-behaviours.md#regular-files-only
FILE* SysOpenInputFile(const char* path, const char* mode, int64_t size_limit, int64_t* size_out,
                       std::string* reason) {
    if (path == nullptr || *path == 0) {
        Fail(reason, "no file name");
        return nullptr;
    }
    if (const int injected = SysInjectedFault(path, SysFileFault::Open)) {
        Fail(reason, std::strerror(injected));
        return nullptr;
    }
    HANDLE handle = OpenRegular(WinWide(path), 0, size_limit, size_out, reason);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    const char* stream_mode = mode != nullptr ? mode : "rb";
    return StreamFor(handle, _O_RDONLY | (std::strchr(stream_mode, 't') ? _O_TEXT : 0), path, stream_mode,
                     SysFileFault::Read, reason);
}

FILE* SysOpenInputFileBeneath(const char* root, const char* relative, int64_t size_limit, int64_t* size_out,
                              std::string* reason) {
    const std::string path = PathBeneath(root, relative != nullptr ? relative : "", false, reason);
    if (path.empty()) return nullptr;
    if (const int injected = SysInjectedFault(path.c_str(), SysFileFault::Open)) {
        Fail(reason, std::strerror(injected));
        return nullptr;
    }
    // FILE_FLAG_OPEN_REPARSE_POINT: a link at the name is opened itself, and refused.
    HANDLE handle = OpenRegular(WinWide(path.c_str()), FILE_FLAG_OPEN_REPARSE_POINT, size_limit, size_out, reason);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return StreamFor(handle, _O_RDONLY, path.c_str(), "rb", SysFileFault::Read, reason);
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
    if (relative == nullptr) {
        Fail(reason, "no file name");
        return nullptr;
    }
    const std::string full = PathBeneath(root, relative, true, reason);
    if (full.empty()) return nullptr;
    return CreateAt(WinWide(full.c_str()), full.c_str(), reason);
}

bool SysRenameBeneath(const char* root, const char* from, const char* to, std::string* reason) {
    if (from == nullptr || to == nullptr) return Fail(reason, "no file name");
    const std::string from_path = PathBeneath(root, from, false, reason);
    if (from_path.empty()) return false;
    const std::string to_path = PathBeneath(root, to, true, reason);
    if (to_path.empty()) return false;
    // MoveFileExW moves a reparse point itself, never what it points to.
    if (!MoveFileExW(WinWide(from_path.c_str()).c_str(), WinWide(to_path.c_str()).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return FailLast(reason);
    return true;
}

bool SysRemoveFileBeneath(const char* root, const char* relative, std::string* reason) {
    if (relative == nullptr) return Fail(reason, "no file name");
    const std::string path = PathBeneath(root, relative, false, reason);
    if (path.empty()) {
        const DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;  // no folder: no file either
    }
    const std::wstring wide = WinWide(path.c_str());
    // DeleteFileW removes a file link itself; a folder link is refused like any folder.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Fail(reason, "a link to a folder");
    if (DeleteFileW(wide.c_str())) return true;
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
    return Fail(reason, WinFileErrorText(code));
}

bool SysFlushFileToDisk(FILE* file, std::string* reason) {
    if (std::fflush(file) != 0) return Fail(reason, std::strerror(SysStreamErrno(file)));
    const intptr_t os_handle = _get_osfhandle(_fileno(file));
    // No handle for the test double's failing streams, which hold no file.
    if (os_handle != -1 && !FlushFileBuffers(reinterpret_cast<HANDLE>(os_handle))) return FailLast(reason);
    return true;
}

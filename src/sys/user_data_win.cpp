// The per-user data folder on Windows (%APPDATA%, the roaming application data) and file
// operations confined to a folder: every folder on the way below the root and the file
// itself are looked at without following reparse points (links, junctions), and any
// reparse point is refused. Atomic writes: a new temporary file in the target's folder,
// written, flushed to the disk, then moved over the target with MoveFileExW.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sys/user_data.h"
#include "sys/win_text.h"

namespace {

std::string Reason() { return WinFileErrorText(GetLastError()); }

std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

bool IsDirectory(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Checks (and with create, makes) the folders of name below root, none of them a reparse
// point; returns the full path of name, or "" with error.
std::string PathBeneath(const std::string& root, const std::string& name, bool create, std::string& error) {
    std::string path = root;
    size_t start = 0;
    for (size_t slash; (slash = name.find('/', start)) != std::string::npos; start = slash + 1) {
        path += "/" + name.substr(start, slash - start);
        const std::wstring wide = WinWide(path.c_str());
        if (create && !CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            error = Reason();
            return {};
        }
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            error = Reason();
            return {};
        }
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            error = "'" + name.substr(0, slash) + "' is a link";
            SetLastError(ERROR_SUCCESS);
            return {};
        }
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            error = "'" + name.substr(0, slash) + "' is not a folder";
            SetLastError(ERROR_SUCCESS);
            return {};
        }
    }
    return path + "/" + name.substr(start);
}

bool IsReparsePoint(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

std::string SysUserDataHome() {
    const wchar_t* appdata = _wgetenv(L"APPDATA");
    if (!appdata || !*appdata) return {};
    std::string base = WinUtf8(appdata);
    for (char& c : base)
        if (c == '\\') c = '/';
    while (base.size() > 3 && base.back() == '/') base.pop_back();
    return base;
}

bool SysCreateDirectories(const std::string& path, std::string* reason) {
    std::string ignored;
    std::string& error = reason ? *reason : ignored;
    if (path.empty()) {
        error = "empty path";
        return false;
    }
    const std::wstring wide = WinWide(path.c_str());
    if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (IsDirectory(wide)) return true;
        error = "exists and is not a folder";
        return false;
    }
    const std::string parent = ParentOf(path);
    if (parent != path && !SysCreateDirectories(parent, reason)) return false;
    if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        error = Reason();
        return false;
    }
    if (!IsDirectory(wide)) {
        error = "exists and is not a folder";
        return false;
    }
    return true;
}

bool SysIsRealDirectory(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WinWide(path.c_str()).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool SysMoveFolderNoReplace(const std::string& from, const std::string& to, std::string* reason) {
    std::string ignored;
    std::string& error = reason ? *reason : ignored;
    // Without MOVEFILE_REPLACE_EXISTING the move fails when anything stands at to.
    if (!MoveFileExW(WinWide(from.c_str()).c_str(), WinWide(to.c_str()).c_str(), MOVEFILE_WRITE_THROUGH)) {
        error = Reason();
        return false;
    }
    return true;
}

FILE* SysOpenRegularFileBeneath(const std::string& root, const std::string& name, int64_t* size_out,
                                std::string* reason) {
    std::string ignored;
    std::string& error = reason ? *reason : ignored;
    const std::string path = PathBeneath(root, name, false, error);
    if (path.empty()) return nullptr;
    const std::wstring wide = WinWide(path.c_str());
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = Reason();
        return nullptr;
    }
    LARGE_INTEGER size{};
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        !GetFileSizeEx(handle, &size)) {
        error = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? "a link, not a regular file"
                                                                       : "not a regular file";
        CloseHandle(handle);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    FILE* f = fd >= 0 ? _fdopen(fd, "rb") : nullptr;
    if (!f) {
        error = "cannot make a stream";
        if (fd >= 0) _close(fd);
        else CloseHandle(handle);
        return nullptr;
    }
    if (size_out) *size_out = static_cast<int64_t>(size.QuadPart);
    return f;
}

bool SysWriteFileAtomicBeneath(const std::string& root, const std::string& name, const void* data, size_t size,
                               std::string* reason) {
    std::string ignored;
    std::string& error = reason ? *reason : ignored;
    const std::string path = PathBeneath(root, name, true, error);
    if (path.empty()) return false;
    const std::string folder = ParentOf(path);
    const size_t slash = path.find_last_of("/\\");
    const std::string base = path.substr(slash + 1);
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring temp;
    for (unsigned attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".tmp-%08lx%02u", GetCurrentProcessId(), attempt);
        temp = WinWide((folder + "/." + base.substr(0, 160) + suffix).c_str());
        handle = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        error = Reason();
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        const DWORD chunk = size - done > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size - done);
        DWORD written = 0;
        ok = WriteFile(handle, bytes + done, chunk, &written, nullptr) && written > 0;
        done += written;
    }
    if (ok) ok = FlushFileBuffers(handle) != 0;
    if (!ok) error = Reason();
    CloseHandle(handle);
    const std::wstring target = WinWide(path.c_str());
    if (ok && !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        error = Reason();
    }
    if (!ok) {
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

bool SysRenameBeneath(const std::string& root, const std::string& from, const std::string& to, std::string* reason) {
    std::string ignored;
    std::string& error = reason ? *reason : ignored;
    const std::string from_path = PathBeneath(root, from, false, error);
    if (from_path.empty()) return false;
    const std::string to_path = PathBeneath(root, to, true, error);
    if (to_path.empty()) return false;
    // MoveFileExW moves a reparse point itself, never what it points to.
    if (!MoveFileExW(WinWide(from_path.c_str()).c_str(), WinWide(to_path.c_str()).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = Reason();
        return false;
    }
    return true;
}

bool SysRemoveFileBeneath(const std::string& root, const std::string& name, std::string* reason) {
    std::string ignored;
    std::string& error = reason ? *reason : ignored;
    const std::string path = PathBeneath(root, name, false, error);
    if (path.empty()) {
        const DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;  // no folder: no file either
    }
    const std::wstring wide = WinWide(path.c_str());
    // DeleteFileW removes a file link itself; a folder link is refused like any folder.
    if (IsReparsePoint(wide) && IsDirectory(wide)) {
        error = "a link to a folder";
        return false;
    }
    if (DeleteFileW(wide.c_str())) return true;
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
    error = WinFileErrorText(code);
    return false;
}

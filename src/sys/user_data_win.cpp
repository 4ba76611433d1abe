// The per-user data folder on Windows (%APPDATA%, the roaming application data) and
// atomic file writes: a new temporary file in the target's folder, written, flushed to
// the disk, then moved over the target with MoveFileExW.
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

bool SysCreateDirectories(const std::string& path, std::string& error) {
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
    if (parent != path && !SysCreateDirectories(parent, error)) return false;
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

FILE* SysOpenRegularFile(const std::string& path, int64_t* size_out, std::string& error) {
    const std::wstring wide = WinWide(path.c_str());
    if (IsDirectory(wide)) {
        error = "not a regular file";
        return nullptr;
    }
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = Reason();
        return nullptr;
    }
    LARGE_INTEGER size{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
        error = "not a regular file";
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

bool SysWriteFileAtomic(const std::string& path, const void* data, size_t size, std::string& error) {
    const std::string folder = ParentOf(path);
    const size_t slash = path.find_last_of("/\\");
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring temp;
    for (unsigned attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".tmp-%08lx%02u", GetCurrentProcessId(), attempt);
        temp = WinWide((folder + "/." + base + suffix).c_str());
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

bool SysRenamePath(const std::string& from, const std::string& to, std::string& error) {
    const std::wstring wide_from = WinWide(from.c_str());
    const std::wstring wide_to = WinWide(to.c_str());
    if (!MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = Reason();
        return false;
    }
    return true;
}

bool SysRemoveFile(const std::string& path, std::string& error) {
    const std::wstring wide = WinWide(path.c_str());
    if (DeleteFileW(wide.c_str())) return true;
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
    error = WinFileErrorText(code);
    return false;
}

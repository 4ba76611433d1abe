// The per-user data folder on Windows (%APPDATA%, the roaming application data): where
// it is, making it with its parents, and moving an old one without ever replacing.
#include <windows.h>
#include <cstdlib>
#include <string>

#include "sys/user_data.h"
#include "sys/win_text.h"

namespace {

// Finds the roaming data folder, creates folders parent first, and moves a folder only to a free
// name. Paths travel as UTF-8 and are widened just for the Windows calls. A failing call's error
// code must be read before another API call overwrites it.
std::string Reason() { return WinFileErrorText(GetLastError()); }

// Keeps the slash of a root, so "C:/Users" gives "C:/" and "C:/" gives itself; a bare name gives
// ".". A parent equal to its path is what ends the recursion in SysCreateDirectories.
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
    // Replacing single bytes is sound in UTF-8, where a backslash byte never occurs inside a
    // multi-byte character. The length test below keeps the slash of "C:/".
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
    // Another process may create the folder after the check above, so "already exists" is no
    // failure here; the IsDirectory test below then rejects a file of that name.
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

// Junctions and symbolic links carry the reparse point attribute and are refused, even when they
// lead to a folder.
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

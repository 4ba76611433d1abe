// Directories for the engine on Windows: the wide-character APIs with UTF-8 names,
// listings with the size, time and attribute bits the pak builder stores, MoveFileExW
// for replacing a file (rename fails over an existing file there), the executable's folder.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <limits>

#include "sys/fs.h"
#include "sys/fs_faults.h"
#include "sys/win_text.h"

namespace {

// FILETIME counts 100 ns from 1601; the listing wants seconds from 1970, clamped to 32 bits.
uint32_t UnixSeconds(const FILETIME& time) {
    // The two halves are joined by shifting, since FILETIME is only a pair of 32-bit words.
    const unsigned long long ticks = (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    const unsigned long long epoch = 116444736000000000ull;
    // Times up to the start of 1970 read as 0; this also keeps the unsigned subtraction below from
    // wrapping to a huge value.
    if (ticks <= epoch) return 0;
    // Ten million ticks make a second: 116444736050000000 is 50000000 past the epoch and gives 5.
    const unsigned long long seconds = (ticks - epoch) / 10000000ull;
    return seconds > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                          : static_cast<uint32_t>(seconds);
}

DirEntry DescribeEntry(const WIN32_FIND_DATAW& found) {
    DirEntry entry;
    entry.name = WinUtf8(found.cFileName);
    entry.is_directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Reparse points include junctions as well as symbolic links, so both are reported as links.
    entry.is_link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // Sizes past 4 GiB do not fit the listing's 32-bit field: they read as the largest value.
    entry.size = entry.is_directory ? 0 : found.nFileSizeHigh ? std::numeric_limits<uint32_t>::max() : found.nFileSizeLow;
    entry.mtime = UnixSeconds(found.ftLastWriteTime);
    uint32_t attrib = entry.is_directory ? kAttribDirectory : kAttribArchive;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) attrib |= kAttribReadOnly;
    // Names with a leading dot count as hidden even without the Windows attribute, which matches
    // the POSIX listing; "." and ".." are included.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) || entry.name[0] == '.') attrib |= kAttribHidden;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) attrib |= kAttribSystem;
    entry.attrib = attrib;
    return entry;
}

}  // namespace

// An existing directory counts as success, an existing file of that name does not. Parent folders
// are not made.
bool SysCreateDirectory(const char* path) {
    if (!path || !*path) return false;
    const std::wstring wide = WinWide(path);
    if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SysFolderIsWritable(const char* folder, std::string* reason) {
    if (!folder || !*folder) {
        if (reason) *reason = "no folder name";
        return false;
    }
    // Starting with this code lets the loop run its first pass. After that only a name clash leads
    // to another try; any other error ends the loop at once and becomes the reason.
    DWORD code = ERROR_FILE_EXISTS;
    for (unsigned attempt = 0; attempt < 100 && code == ERROR_FILE_EXISTS; ++attempt) {
        char name[64];
        // Process id 0x1a2c on attempt 3 gives "/.quola-write-test-00001a2c03", so processes
        // probing the same folder at once use different names.
        std::snprintf(name, sizeof name, "/.quola-write-test-%08lx%02u", GetCurrentProcessId(), attempt);
        const std::wstring wide = WinWide((std::string(folder) + name).c_str());
        // CREATE_NEW refuses a name that exists instead of opening it, so the delete-on-close flag
        // can only ever remove a file made here.
        HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);  // deletes it
            return true;
        }
        code = GetLastError();
    }
    if (reason) *reason = WinFileErrorText(code);
    return false;
}

// Same contract as the POSIX twin: out is emptied first, and a failure partway returns false with
// the entries read so far still in it.
bool SysListDirectory(const char* path, std::vector<DirEntry>& out, std::string* reason) {
    out.clear();
    if (!path || !*path) {
        if (reason) *reason = "no directory name";
        return false;
    }
    if (const int injected = SysInjectedFault(path, SysFileFault::Open)) {
        if (reason) *reason = std::strerror(injected);
        return false;
    }
    std::wstring pattern = WinWide(path);
    if (pattern.back() != L'/' && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        if (reason) *reason = WinFileErrorText(GetLastError());
        return false;
    }
    // FindFirstFileW has already filled in the first entry, so it is stored before the next one is
    // asked for.
    do out.push_back(DescribeEntry(found));
    while (FindNextFileW(search, &found));
    // Taken before FindClose, which may change the thread's last error.
    const DWORD error = GetLastError();  // ERROR_NO_MORE_FILES ends a complete listing
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        if (reason) *reason = WinFileErrorText(error);
        return false;
    }
    return true;
}

// Two codes mean missing: one for an absent last name, the other for an absent folder on the way
// to it. Other failures, such as denied access, give false, so they are not mistaken for absence.
bool SysPathIsMissing(const char* path) {
    if (!path) return false;
    const std::wstring wide = WinWide(path);
    if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool SysReplaceFile(const char* from, const char* to, std::string* reason) {
    if (!from || !to) return false;
    const std::wstring wide_from = WinWide(from);
    const std::wstring wide_to = WinWide(to);
    // Write-through makes the call return only once the move has reached the disk. Copying is not
    // allowed by these flags, so a file cannot be moved to another volume this way.
    if (MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    if (reason) *reason = WinFileErrorText(GetLastError());
    return false;
}

bool SysChangeDirectory(const char* path) {
    if (!path) return false;
    const std::wstring wide = WinWide(path);
    return SetCurrentDirectoryW(wide.c_str()) != 0;
}

std::string SysExecutableDir() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::string();
        // A path that does not fit is cut and n equals the buffer size, so only a smaller n proves
        // the path is whole. Otherwise the buffer doubles, from 260 to 520 and so on, and the call
        // is repeated.
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    std::string path = WinUtf8(buffer.c_str());
    // Callers get forward slashes as on POSIX, and the search below needs to look for one
    // separator only: "C:\Games\q.exe" ends up as "C:/Games/".
    for (char& c : path)
        if (c == '\\') c = '/';
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1);
}

// Windows accepts both characters in paths, so code that splits a path has to look for either.
const char* SysPathSeparators() { return "/\\"; }

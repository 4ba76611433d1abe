// UTF-8 and UTF-16 through MultiByteToWideChar / WideCharToMultiByte, and error texts.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sys/win_text.h"

// Converts text in two passes, one to measure and one to fill, and turns Windows error codes into
// UTF-8 messages. Null, empty or unconvertible input yields an empty string. File errors go
// through errno wording first and fall back to the system's message, then to the bare number.
std::wstring WinWide(const char* utf8) {
    if (!utf8 || !*utf8) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
    // The length -1 makes the count include the terminating zero, which is dropped here: "abc"
    // measures 4 and leaves 3.
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

std::string WinUtf8(const wchar_t* wide) {
    if (!wide || !*wide) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

std::string WinErrorText(unsigned long code) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer, hence the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 as they
    // are, since no arguments are supplied.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = n && text ? WinUtf8(text) : std::string();
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    // Reached when the system has no text for the code, or nothing remains after trimming; code 5
    // would then read "error 5".
    if (out.empty()) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "error %lu", code);
        out = buffer;
    }
    return out;
}

// Several Windows codes share one errno, so a file held open by another program
// (ERROR_SHARING_VIOLATION) reads the same as denied access.
std::string WinFileErrorText(unsigned long code) {
    int error = 0;
    switch (code) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_NAME: case ERROR_BAD_PATHNAME:
        error = ENOENT; break;
    case ERROR_ACCESS_DENIED: case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION: error = EACCES; break;
    case ERROR_FILE_EXISTS: case ERROR_ALREADY_EXISTS: error = EEXIST; break;
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: error = ENOSPC; break;
    case ERROR_DIRECTORY: error = ENOTDIR; break;
    case ERROR_DIR_NOT_EMPTY: error = ENOTEMPTY; break;
    case ERROR_NOT_ENOUGH_MEMORY: case ERROR_OUTOFMEMORY: error = ENOMEM; break;
    default: return WinErrorText(code);
    }
    return std::strerror(error);
}

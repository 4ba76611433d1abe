// Reading a whole image file on Windows: the UTF-8 name opened with the wide-character
// call, shared with writers, and checked to be a disk file (not a pipe or a device) of
// a size within the limit before anything is read.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "codec_file.h"

namespace {

// Windows' wide calls need UTF-16, so the name is converted in two passes: the first call only
// measures, the second fills the buffer. A name that cannot be measured comes back as an empty
// string.
std::wstring Wide(const char* utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
    // The length of -1 makes both calls count the terminating null, which is dropped here: "a.bmp"
    // measures 6 and leaves a string of 5.
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

// The same words as the POSIX build for the common failures; the system's message otherwise.
void Reason(DWORD code, char* reason, size_t reason_size) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_NAME:
        std::snprintf(reason, reason_size, "%s", std::strerror(ENOENT)); return;
    case ERROR_ACCESS_DENIED: case ERROR_SHARING_VIOLATION:
        std::snprintf(reason, reason_size, "%s", std::strerror(EACCES)); return;
    default: break;
    }
    wchar_t* text = nullptr;
    // The system allocates the text and stores its address in text, hence the cast and the
    // LocalFree below. Inserts are ignored because no arguments are passed for them.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                   reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string utf8;
    if (n > 0 && text) {
        // Here n excludes the terminating null, so the converted string needs no trimming for it,
        // only for the line end and full stop of system messages.
        const int len = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
        utf8.resize(static_cast<size_t>(len));
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), utf8.data(), len, nullptr, nullptr);
        while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == '.')) utf8.pop_back();
    }
    if (text) LocalFree(text);
    if (utf8.empty()) std::snprintf(reason, reason_size, "system error %lu", static_cast<unsigned long>(code));
    else std::snprintf(reason, reason_size, "%s", utf8.c_str());
}

}  // namespace

// The reason is written only on failure, and out keeps its old contents until the type and size
// checks have passed. Once the file is open, every path reaches the single CloseHandle.
bool CodecReadWholeFile(const char* path, size_t limit, std::vector<uint8_t>& out, char* reason, size_t reason_size) {
    const std::wstring wide = Wide(path);
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Reason(GetLastError(), reason, reason_size);
        return false;
    }
    bool ok = false;
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        std::snprintf(reason, reason_size, "not a regular file");
    } else if (!GetFileSizeEx(file, &size)) {
        Reason(GetLastError(), reason, reason_size);
    } else if (size.QuadPart == 0) {
        std::snprintf(reason, reason_size, "empty file");
    } else if (static_cast<uint64_t>(size.QuadPart) > limit) {
        std::snprintf(reason, reason_size, "file of %lld bytes is over the limit of %zu",
                      static_cast<long long>(size.QuadPart), limit);
    } else {
        out.resize(static_cast<size_t>(size.QuadPart));
        size_t done = 0;
        while (done < out.size()) {
            DWORD n = 0;
            const size_t left = out.size() - done;
            // ReadFile takes a 32-bit count, so each request is capped at 1 GiB; a 2.5 GiB file
            // within the limit needs at least three reads.
            const DWORD ask = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
            // A failed read and the end of the file both stop the loop; whatever arrived before
            // still counts, and only zero bytes is a failure.
            if (!::ReadFile(file, out.data() + done, ask, &n, nullptr) || n == 0) break;
            done += n;
        }
        out.resize(done);  // a file that shrank meanwhile decodes as what was there
        ok = done > 0;
        if (!ok) std::snprintf(reason, reason_size, "cannot read the file");
    }
    CloseHandle(file);
    return ok;
}

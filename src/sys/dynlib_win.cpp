// Shared libraries through LoadLibraryExW: the game module and the codec module are
// opened here; the reason of a failure comes from FormatMessageW.
#include <windows.h>
#include <sddl.h>

#include <cstring>
#include <string>

#include "sys/dynlib.h"
#include "sys/win_text.h"

namespace {

struct DynlibState {
    std::string last_error;
};
DynlibState dynlib_state;

void NoteError(const char* what, const char* name) {
    // The system's messages name the file as "%1" (inserts are not filled in here).
    std::string reason = WinErrorText(GetLastError());
    for (size_t at = reason.find("%1"); at != std::string::npos; at = reason.find("%1", at + 2))
        reason.replace(at, 2, "the file");
    dynlib_state.last_error = std::string(what) + " '" + name + "': " + reason;
}

// A new folder in the per-user temporary folder, created exclusively (an existing name,
// or a link planted there, fails and the next name is tried), that only its owner may
// enter; "" with the reason noted when none could be made.
std::wstring MakePrivateFolder() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) {
        dynlib_state.last_error = "no temporary folder: " + WinErrorText(GetLastError());
        return L"";
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    PSECURITY_DESCRIPTOR owner_only = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;OW)", SDDL_REVISION_1, &owner_only,
                                                             nullptr))
        attributes.lpSecurityDescriptor = owner_only;
    static unsigned count = 0;
    std::wstring folder;
    DWORD error = ERROR_ALREADY_EXISTS;
    for (int attempt = 0; attempt < 100 && error == ERROR_ALREADY_EXISTS; ++attempt) {
        folder = std::wstring(temp) + L"quola-reload-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++count);
        error = CreateDirectoryW(folder.c_str(), &attributes) ? ERROR_SUCCESS : GetLastError();
    }
    if (owner_only) LocalFree(owner_only);
    if (error == ERROR_SUCCESS) return folder;
    dynlib_state.last_error = "no private folder in '" + WinUtf8(temp) + "': " + WinErrorText(error);
    return L"";
}

}  // namespace

void* SysLoadLibraryCopy(const char* path, std::string* leftover) {
    leftover->clear();
    if (!path || !*path) {
        dynlib_state.last_error = "empty library path";
        return nullptr;
    }
    const std::wstring folder = MakePrivateFolder();
    if (folder.empty()) return nullptr;
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') name = p + 1;
    const std::wstring copy = folder + L"\\" + WinWide(name);
    const std::string copy_utf8 = WinUtf8(copy.c_str());
    void* library = nullptr;
    // Never over an existing file (the folder is new, so none is there).
    if (!CopyFileW(WinWide(path).c_str(), copy.c_str(), TRUE)) NoteError("not copied", path);
    else library = SysLoadLibrary(copy_utf8.c_str());
    // A loaded file cannot be deleted here: it is removed once the library is unloaded.
    if (!SysRemoveLibraryCopy(copy_utf8)) *leftover = copy_utf8;
    return library;
}

bool SysRemoveLibraryCopy(const std::string& copy) {
    const std::wstring wide = WinWide(copy.c_str());
    if (!DeleteFileW(wide.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    const size_t slash = wide.rfind(L'\\');
    return slash == std::wstring::npos || RemoveDirectoryW(wide.substr(0, slash).c_str()) ||
           GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool SysLibraryHolds(void* library, const void* address) {
    if (!library || !address) return false;
    HMODULE holder = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &holder))
        return false;
    return holder == static_cast<HMODULE>(library);
}

void* SysLoadLibrary(const char* path) {
    if (!path || !*path) {
        dynlib_state.last_error = "empty library path";
        return nullptr;
    }
    // A bare name means the current directory, never a search of the system's folders;
    // LOAD_WITH_ALTERED_SEARCH_PATH lets the library's own folder supply its DLLs.
    const bool bare = !std::strpbrk(path, "/\\:");
    const std::string full = bare ? std::string(".\\") + path : std::string(path);
    std::wstring wide = WinWide(full.c_str());
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    // No "cannot find the DLL" dialog: the failure is the caller's to report.
    const UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE library = LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    SetErrorMode(old_mode);
    if (library) dynlib_state.last_error.clear();
    else NoteError("cannot load", full.c_str());
    return reinterpret_cast<void*>(library);
}

void* SysGetSymbol(void* library, const char* name) {
    if (!library || !name) {
        dynlib_state.last_error = "no library or symbol name";
        return nullptr;
    }
    FARPROC symbol = GetProcAddress(static_cast<HMODULE>(library), name);
    if (symbol) dynlib_state.last_error.clear();
    else NoteError("no symbol", name);
    return reinterpret_cast<void*>(symbol);
}

void SysFreeLibrary(void* library) {
    if (library) FreeLibrary(static_cast<HMODULE>(library));
}

const char* SysLibraryError() { return dynlib_state.last_error.c_str(); }

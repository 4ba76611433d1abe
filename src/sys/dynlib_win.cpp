// Shared libraries through LoadLibraryExW: the game module and the codec module are
// opened here; the reason of a failure comes from FormatMessageW.
#include <windows.h>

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

}  // namespace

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

// Shared libraries through dlopen: the game module, the codec module and the system's
// OpenGL library are all opened here.
#include "sys/dynlib.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace {

struct DynlibState {
    std::string last_error;
};
DynlibState dynlib_state;

void NoteError(const char* fallback) {
    const char* err = dlerror();
    dynlib_state.last_error = err ? err : fallback;
}

}  // namespace

void* SysLoadLibrary(const char* path) {
    if (!path || !*path) {
        dynlib_state.last_error = "empty library path";
        return nullptr;
    }
    // dlopen searches the library path for a bare name; the callers mean the current directory.
    std::string full = std::strchr(path, '/') ? std::string(path) : std::string("./") + path;
    dlerror();
    void* library = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library) dynlib_state.last_error.clear();
    else NoteError("dlopen failed");
    return library;
}

void* SysGetSymbol(void* library, const char* name) {
    if (!library || !name) {
        dynlib_state.last_error = "no library or symbol name";
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(library, name);
    if (symbol) dynlib_state.last_error.clear();
    else NoteError("symbol not found");
    return symbol;
}

void SysFreeLibrary(void* library) {
    if (library) dlclose(library);
}

const char* SysLibraryError() { return dynlib_state.last_error.c_str(); }

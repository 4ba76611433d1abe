// Libraries in a browser page: a page is one WebAssembly program, so the game module
// and the picture codec are linked into it, and loading "prog.dll" or
// "picture_codec.dll" hands out the table of what is linked under that name. The
// host's loading path (names, entry points, failures) stays as it is on the desktop.
// Copies for hot reload cannot be made: there is no second program to load.
#include "sys/dynlib.h"

#include <cstring>
#include <string>

// The entry points of the linked game module and codec (their own signatures are the
// SDK's; here they are only handed out by address).
extern "C" void* QP_GetInterface(void);
extern "C" void* U_GetInterface(void);

namespace {

struct LinkedSymbol {
    const char* name;
    void* address;
};
struct LinkedLibrary {
    const char* file;
    LinkedSymbol symbols[1];
};

const LinkedLibrary kLinked[] = {
    {"prog.dll", {{"QP_GetInterface", reinterpret_cast<void*>(&QP_GetInterface)}}},
    {"picture_codec.dll", {{"U_GetInterface", reinterpret_cast<void*>(&U_GetInterface)}}},
};

struct DynlibState {
    std::string last_error;
};
DynlibState dynlib_state;

// The file name of a path: the part after the last '/'.
const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

void* SysLoadLibrary(const char* path) {
    if (!path || !*path) {
        dynlib_state.last_error = "empty library path";
        return nullptr;
    }
    for (const LinkedLibrary& library : kLinked) {
        if (std::strcmp(BaseName(path), library.file) == 0) {
            dynlib_state.last_error.clear();
            return const_cast<LinkedLibrary*>(&library);
        }
    }
    dynlib_state.last_error = std::string(path) + ": not linked into this page (a browser loads no libraries)";
    return nullptr;
}

void* SysGetSymbol(void* library, const char* name) {
    if (!library || !name) {
        dynlib_state.last_error = "no library or symbol name";
        return nullptr;
    }
    const auto* linked = static_cast<const LinkedLibrary*>(library);
    for (const LinkedSymbol& symbol : linked->symbols) {
        if (std::strcmp(symbol.name, name) == 0) {
            dynlib_state.last_error.clear();
            return symbol.address;
        }
    }
    dynlib_state.last_error = std::string(linked->file) + ": no symbol " + name;
    return nullptr;
}

void SysFreeLibrary(void*) {}

const char* SysLibraryError() { return dynlib_state.last_error.c_str(); }

void* SysLoadLibraryCopy(const char*, std::string* leftover) {
    leftover->clear();
    dynlib_state.last_error = "no hot reload in a browser: the module is linked into the page";
    return nullptr;
}

bool SysRemoveLibraryCopy(const std::string&) { return true; }

bool SysLibraryHolds(void* library, const void* address) {
    // One program: the module's code and data are the page's own, never told apart.
    (void)library;
    (void)address;
    return false;
}

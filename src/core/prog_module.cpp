// Loads the game module and takes its record through QP_GetInterface.
#include "core/prog_module.h"

#include <string>

#include "core/config.h"
#include "core/host.h"
#include "core/hot_reload.h"
#include "core/log.h"
#include "sys/dynlib.h"

namespace {
void* prog_library = nullptr;
}

ProgInterface* LoadProgModule(const char* file_name) {
    Log("> Prog lib: '%s'\n", file_name);
    // In developer mode the code runs from a copy: a build that writes prog.dll in place
    // (or, on Windows, one that could not replace a loaded file) cannot touch it. A file
    // that cannot be copied is loaded as it is, for the usual message.
    std::string copy_error;
    prog_library = config.developer_mode ? LoadLibraryCopy(file_name, copy_error) : nullptr;
    if (!prog_library) prog_library = SysLoadLibrary(file_name);
    if (!prog_library) {
        LogFatal("<= [FATAL] ProgImp Library not found or bad.\n", SysLibraryError());
        return nullptr;
    }
    auto get = reinterpret_cast<QP_GetInterfaceFn>(SysGetSymbol(prog_library, QUOLA_PROG_ENTRY));
    if (!get) {
        LogFatal("<= [FATAL] ProgImp Library, no QP_GetInterface function exported.\n", SysLibraryError());
        SysFreeLibrary(prog_library);
        prog_library = nullptr;
        return nullptr;
    }
    ProgInterface* record;
    {
        RunningCallback running("QP_GetInterface");
        record = get();
    }
    if (!record) {
        // The library stays loaded.
        LogFatal("<= [FATAL] ProgImp Library, QP_GetInterface failed.\n", "QP_GetInterface returned null");
        return nullptr;
    }
    Log("<= [OK] ProgImp Library Loaded ok.\n");
    return record;
}

void UnloadProgModule() {
    if (prog_library) SysFreeLibrary(prog_library);
    prog_library = nullptr;
    host.prog = nullptr;
    RemoveUnusedLibraryCopies();
}

void* ProgModuleLibrary() { return prog_library; }

void ReplaceProgModuleLibrary(void* library) {
    if (prog_library && prog_library != library) SysFreeLibrary(prog_library);
    prog_library = library;
}

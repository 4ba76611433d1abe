// Loads the game module and takes its record through QP_GetInterface.
#include "core/prog_module.h"

#include "core/host.h"
#include "core/log.h"
#include "sys/dynlib.h"

namespace {
void* prog_library = nullptr;
}

ProgInterface* LoadProgModule(const char* file_name) {
    Log("> Prog lib: '%s'\n", file_name);
    prog_library = SysLoadLibrary(file_name);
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
    ProgInterface* record = get();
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
}

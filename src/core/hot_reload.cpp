// Hot reload: the new build is copied and loaded beside the old module (a build that
// does not load changes nothing), the old module saves its state and shuts down, is
// unloaded (prog_module.cpp puts back what the host kept of it), and the new record
// takes its place with the host's parameters, so the window, the mixer and every cache
// run on; the pads connected are announced to the new module again. The copy is
// removed once it is mapped. The same watch serves the reload of bitmaps whose files
// change (asset_reload.cpp).
#include "core/hot_reload.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/host.h"
#include "base/log.h"
#include "base/module_params.h"
#include "core/asset_reload.h"
#include "core/prog_module.h"
#include "core/services.h"
#include "input/gamepad.h"
#include "quola/hotreload.h"
#include "sys/clock.h"
#include "sys/dynlib.h"
#include "sys/file_watch.h"

namespace {

constexpr char kModuleFile[] = "prog.dll";
constexpr uint64_t kSettleMicroseconds = 300000;  // a build is taken once it has been quiet this long

struct HotReloadState {
    bool started = false;
    bool announced = false;  // the developer-mode line, written at the first reload
    SysFileWatch* watch = nullptr;
    bool pending = false;
    uint64_t last_change_us = 0;
    // Copies that could not be removed while loaded (Windows keeps a loaded file).
    std::vector<std::string> leftovers;
};
HotReloadState reload;

// What the host keeps in place of a new build's record once its Init refused: the frame
// loop ends at once, and the Shutdown it then calls is this empty one of the host.
ProgInterface refused_record;
void NoShutdown() {}

void Start() {
    reload.started = true;
    reload.watch = SysFileWatchOpen();
    if (!reload.watch || !SysFileWatchAddFolder(reload.watch, ".")) {
        Log("WARNING: hot reload: prog.dll cannot be watched: %s\n", SysFileWatchError());
        SysFileWatchClose(reload.watch);
        reload.watch = nullptr;
    }
}

// The new record takes the host's parameters (the window, sound and network were made
// with them); only its frame period counts at once.
void Adopt(ProgInterface* record, const ProgInterface* old) {
    AdoptReloadedParams(*record, *old);
    record->core = &core_interface;
    if (!std::memchr(record->name, 0, sizeof record->name)) std::snprintf(record->name, sizeof record->name, "%s", old->name);
}

}  // namespace

void* LoadLibraryCopy(const char* file_name, std::string& error) {
    std::string leftover;
    void* library = SysLoadLibraryCopy(file_name, &leftover);
    if (!library) error = SysLibraryError();
    if (!leftover.empty()) reload.leftovers.push_back(leftover);
    return library;
}

void RemoveUnusedLibraryCopies() {
    std::vector<std::string> still;
    for (const std::string& copy : reload.leftovers)
        if (!SysRemoveLibraryCopy(copy)) still.push_back(copy);
    reload.leftovers.swap(still);
}

bool ReloadProgModule(const char* file_name) {
    ProgInterface* old = host.prog;
    if (!old) return false;
    // A copy of its own, so the old module stays mapped while the new one is tried.
    std::string load_error;
    void* library = LoadLibraryCopy(file_name, load_error);
    if (!library) {
        Log("hot reload: the new %s did not load (%s); the old module keeps running\n", file_name, load_error.c_str());
        return false;
    }
    auto get = reinterpret_cast<QP_GetInterfaceFn>(SysGetSymbol(library, QUOLA_PROG_ENTRY));
    ProgInterface* record = nullptr;
    if (get) {
        RunningCallback running("QP_GetInterface");
        record = get();
    }
    if (!record || record == old) {
        Log("hot reload: the new %s has no usable QP_GetInterface; the old module keeps running\n", file_name);
        SysFreeLibrary(library);
        return false;
    }
    // The frame loop calls these without testing them: a record without one would end
    // the game at its first call, so such a build is refused while the old one still runs.
    if (!record->Init || !record->Shutdown || !record->Frame) {
        Log("hot reload: the new %s's record lacks Init, Shutdown or Frame; the old module keeps running\n",
            file_name);
        SysFreeLibrary(library);
        return false;
    }
    // The old module's state, then its end.
    std::vector<uint8_t> state;
    int32_t saved = -1;
    if (auto save = reinterpret_cast<QP_SaveStateFn>(SysGetSymbol(ProgModuleLibrary(), QUOLA_SAVE_STATE_ENTRY))) {
        state.resize(QUOLA_STATE_MAX_BYTES);
        {
            RunningCallback running("QP_SaveState");
            saved = save(state.data(), QUOLA_STATE_MAX_BYTES);
        }
        if (saved > QUOLA_STATE_MAX_BYTES) {
            Log("WARNING: hot reload: QP_SaveState returned %d bytes, more than %d; nothing is handed over\n", saved,
                QUOLA_STATE_MAX_BYTES);
            saved = -1;
        }
    }
    Log("hot reload: a new build of %s: the old module shuts down\n", file_name);
    {
        RunningCallback running("Shutdown");
        if (old->Shutdown) old->Shutdown();
    }
    Adopt(record, old);
    host.prog = record;
    // What the host keeps of the old module goes back to the host's own, then its code goes.
    ReplaceProgModuleLibrary(library);
    RemoveUnusedLibraryCopies();
    auto restore = reinterpret_cast<QP_RestoreStateFn>(SysGetSymbol(library, QUOLA_RESTORE_STATE_ENTRY));
    if (saved >= 0 && restore) {
        RunningCallback running("QP_RestoreState");
        restore(state.data(), saved);
    }
    Log("hot reload: the new module starts (%s)\n",
        saved >= 0 && restore ? "its state handed over" : "without a state handed over");
    // The pads connected now come to the new module as to a first request: their
    // connect events, at the next message pump (after Init, before its first frame).
    if (const int pads = AnnounceGamepadsAgain())
        Log("hot reload: the new module gets the connect events of %d connected gamepad%s\n", pads,
            pads == 1 ? "" : "s");
    bool init_ok;
    {
        RunningCallback running("Init");
        init_ok = record->Init();
    }
    if (!init_ok) {
        // As at start-up: a module whose Init refused gets no Shutdown.
        Log("ERROR: hot reload: the new module's Init failed; the game ends without its Shutdown\n");
        refused_record = *record;
        refused_record.Shutdown = NoShutdown;
        refused_record.Event = nullptr;
        host.prog = &refused_record;
        Quit();
        return false;
    }
    return true;
}

void PollHotReload() {
    if (!host.params.developer_mode || !host.prog) return;
    if (!reload.started) Start();
    if (!reload.watch) return;
    WatchLoadedAssets(reload.watch);
    std::vector<std::string> completed;
    SysFileWatchPoll(reload.watch, completed);
    const uint64_t now = SysMicroseconds();
    for (const std::string& path : completed) {
        if (path != std::string("./") + kModuleFile) {
            NoteAssetChanged(path, now);
            continue;
        }
        reload.pending = true;
        reload.last_change_us = now;
    }
    ReloadSettledAssets(now, kSettleMicroseconds);
    if (!reload.pending || now - reload.last_change_us < kSettleMicroseconds) return;
    reload.pending = false;
    // Said once, when it first matters: a run without a reload logs as without developer mode.
    if (!reload.announced) Log("> developer mode: a new build of prog.dll is loaded while the game runs\n");
    reload.announced = true;
    ReloadProgModule(kModuleFile);
}

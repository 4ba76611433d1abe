// Loads the game module and takes its record through QP_GetInterface; unloads it once
// what the host keeps of it has gone back to the host's own.
#include "core/prog_module.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_services.h"
#include "base/codec_binding.h"
#include "base/config.h"
#include "base/drawing_backend.h"
#include "base/host.h"
#include "base/log.h"
#include "core/hot_reload.h"
#include "core/services.h"
#include "sys/dynlib.h"

namespace {

void* prog_library = nullptr;

using Slot = void (*)();

// The offsets of a table's function slots (from first to the table's end) that lead into
// the library: entries a module wrote into a table the host keeps.
std::vector<size_t> SlotsInto(void* library, const void* table, size_t first, size_t size) {
    std::vector<size_t> found;
    const auto* bytes = static_cast<const unsigned char*>(table);
    for (size_t at = first; at + sizeof(Slot) <= size; at += sizeof(Slot)) {
        Slot fn;
        std::memcpy(&fn, bytes + at, sizeof fn);
        if (fn && SysLibraryHolds(library, reinterpret_cast<const void*>(fn))) found.push_back(at);
    }
    return found;
}

void CopySlots(void* table, const void* own, const std::vector<size_t>& slots) {
    for (size_t at : slots)
        std::memcpy(static_cast<unsigned char*>(table) + at, static_cast<const unsigned char*>(own) + at, sizeof(Slot));
}

// The services table as the host has it now (the running drawing back-end's entries
// included), built aside: the table itself and the running back-end stay as they are.
CoreInterface HostOwnServices() {
    const CoreInterface current = core_interface;
    const DrawingBackend* const running = drawing_backend;
    BuildCoreInterface();  // installs the software record on the way
    if (running->write_services) running->write_services();
    const CoreInterface own = core_interface;
    core_interface = current;
    drawing_backend = running;  // the aside build changed nothing for the running back-end
    return own;
}

// Before a module's code is unmapped (at a hot reload or at shutdown), every pointer into
// it that the host keeps goes back to the host's own: entries the module wrote into the
// services, mixer and codec tables, the mixer's log function and the codec's message
// function. Otherwise the next call through one of them jumps into unmapped code.
void PutBackHostPointers(void* library) {
    std::string what;
    const auto note = [&what](const char* text, size_t count) {
        if (count == 0) return;
        what += (what.empty() ? "" : ", ") + (count > 1 ? std::to_string(count) + " " : std::string()) + text;
    };
    // The mixer's table first: building the services aside fills it again.
    const size_t mixer_slots =
        SlotsInto(library, mixer, offsetof(MixrInterface, MIXR_InitAudio), sizeof *mixer).size();
    const std::vector<size_t> services =
        SlotsInto(library, &core_interface, offsetof(CoreInterface, Log), sizeof core_interface);
    if (!services.empty()) {
        const CoreInterface own = HostOwnServices();
        CopySlots(&core_interface, &own, services);
    }
    note("services entries", services.size());
    if (mixer_slots) mixer = GetMixrInterface();  // writes every operation of the table again
    note("mixer entries", mixer_slots);
    if (picture_codec) {
        const std::vector<size_t> codec_slots = SlotsInto(library, picture_codec, 0, sizeof *picture_codec);
        CopySlots(picture_codec, CodecOwnTable(), codec_slots);
        note("codec entries", codec_slots.size());
        // The codec cannot be asked which function it holds: the host's own goes back in any case.
        if (picture_codec->SetMessageFunction) picture_codec->SetMessageFunction(CodecLogSink);
    }
    if (SysLibraryHolds(library, reinterpret_cast<const void*>(MixerLogFunction()))) {
        // The host hands the mixer its LogSink once the device has opened.
        mixer->MIXR_SetLogFunction(host.audio_present ? LogSink : MixerDefaultLogFunction());
        note("the mixer log function", 1);
    }
    // One line, within the console's line length.
    if (!what.empty()) Log("> the host's own put back for the module's %s\n", what.c_str());
}

}  // namespace

ProgInterface* LoadProgModule(const char* file_name) {
    Log("> Prog lib: '%s'\n", file_name);
    // In developer mode the code runs from a copy: a build that writes prog.dll in place
    // (or, on Windows, one that could not replace a loaded file) cannot touch it. A file
    // that cannot be copied is loaded as it is, for the usual message.
    std::string copy_error;
    prog_library = config.developer_mode ? LoadLibraryCopy(file_name, copy_error) : nullptr;
    const bool from_copy = prog_library != nullptr;
    if (!prog_library) prog_library = SysLoadLibrary(file_name);
    if (!prog_library) {
        LogFatal("<= [FATAL] ProgImp Library not found or bad.\n", SysLibraryError());
        return nullptr;
    }
    if (config.developer_mode && !from_copy)
        Log("WARNING: developer mode: %s runs in place (%s)\n", file_name, copy_error.c_str());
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
    if (prog_library) {
        PutBackHostPointers(prog_library);
        SysFreeLibrary(prog_library);
    }
    prog_library = nullptr;
    host.prog = nullptr;
    RemoveUnusedLibraryCopies();
}

void* ProgModuleLibrary() { return prog_library; }

void ReplaceProgModuleLibrary(void* library) {
    if (prog_library && prog_library != library) {
        PutBackHostPointers(prog_library);
        SysFreeLibrary(prog_library);
    }
    prog_library = library;
}

// GetInterface: the host's sub-libraries and actions by name.
// SCAFFOLD (partly) until the 3D library and named interfaces land: "MIXR",
// "PictureCodec" and "ArchiveBuild" work; "Solvane" gives null, "Feedback" and
// "ShellExecute" log one line and do nothing.
#include <cstring>

#include "core/codec_binding.h"
#include "core/log.h"
#include "core/host.h"
#include "core/services.h"
#include "files/pak.h"

namespace {
bool Is(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }
}  // namespace

extern "C" void* GetInterface(const char* category, const char* query) {
    if (Is(category, "MIXR")) return Is(query, "GetInterface") ? mixer : nullptr;
    if (Is(category, "PictureCodec")) return Is(query, "GetInterface") ? picture_codec : nullptr;
    if (Is(category, "Feedback")) {
        Log("Feedback form not available in this build.\n");
        return nullptr;
    }
    if (Is(category, "ArchiveBuild")) {
        if (query) BuildPak(query);
        return nullptr;
    }
    if (Is(category, "Solvane")) return nullptr;
    if (Is(category, "ShellExecute")) {
        Log("ShellExecute not available in this build.\n");
        return nullptr;
    }
    return nullptr;
}

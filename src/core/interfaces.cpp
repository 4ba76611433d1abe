// GetInterface: the host's sub-libraries ("MIXR", "PictureCodec", "Solvane") and its
// actions ("Feedback", "ArchiveBuild", "ShellExecute") by exact, case-sensitive name,
// compared in that table's order; then the game makers' kit ("UserFiles", "Gamepad").
#include <cstring>

#include "audio/audio_services.h"
#include "base/codec_binding.h"
#include "core/feedback.h"
#include "base/log.h"
#include "base/host.h"
#include "core/services.h"
#include "core/user_files.h"
#include "files/pak.h"
#include "input/gamepad.h"
#include "model3d/solvane_services.h"
#include "sys/shell.h"

namespace {
bool Is(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }
}  // namespace

extern "C" void* GetInterface(const char* category, const char* query) {
    // The same table whether or not the sound device opened; its operations then do nothing.
    if (Is(category, "MIXR")) return Is(query, "GetInterface") ? (mixer ? mixer : GetMixrInterface()) : nullptr;
    if (Is(category, "PictureCodec")) return Is(query, "GetInterface") ? picture_codec : nullptr;
    if (Is(category, "Feedback")) {
        ShowFeedbackForm();  // modal: no frames run until the form is closed
        return nullptr;
    }
    if (Is(category, "ArchiveBuild")) {
        if (query) BuildPak(query);
        return nullptr;
    }
    if (Is(category, "Solvane")) return Is(query, "GetInterface") ? GetSolvaneInterface() : nullptr;
    if (Is(category, "ShellExecute")) {
        // The result of the open request is not examined.
        SysShellOpen(query);
        return nullptr;
    }
    if (Is(category, "UserFiles")) return Is(query, "GetInterface") ? GetUserFilesInterface() : nullptr;
    if (Is(category, "Gamepad")) return Is(query, "GetInterface") ? GetGamepadInterface() : nullptr;
    return nullptr;
}

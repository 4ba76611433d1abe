// Message boxes with an OK button: the caption and text always go to the standard error
// of the terminal the program was started from, and SDL shows the box where a real
// display exists. SDL's X11 box blocks until clicked, so tests answer boxes through the
// handler seam or the log file named below.
#include "sys/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sys/terminal.h"
#include "sys/window.h"
#include "sys/text_encoding.h"

namespace {

struct MessageBoxState {
    std::function<void(const char*, const char*)> handler;
};
MessageBoxState box_state;

// Test hook: QUOLA_MESSAGE_BOX_LOG names a file that receives "caption|text\n" instead of a box.
bool AppendToBoxLog(const char* caption, const char* text) {
    const char* path = std::getenv("QUOLA_MESSAGE_BOX_LOG");
    if (!path || !*path) return false;
    FILE* file = std::fopen(path, "a");
    if (!file) return false;
    std::fprintf(file, "%s|%s\n", caption, text);
    std::fclose(file);
    return true;
}


// Shows the box through SDL when a real display is there; false when none could be shown.
bool ShowSdlBox(const char* caption, const char* text) {
    const bool started_here = SDL_WasInit(SDL_INIT_VIDEO) == 0;
    if (started_here && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    bool shown = false;
    if (!(!SDL_GetCurrentVideoDriver() || SysIsHeadlessVideoDriver(SDL_GetCurrentVideoDriver())) && SDL_GetNumVideoDisplays() > 0) {
        const std::string utf8_caption = SysToUtf8(caption);
        const std::string utf8_text = SysToUtf8(text);
        shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, utf8_caption.c_str(),
                                         utf8_text.c_str(), nullptr) == 0;
    }
    if (started_here) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return shown;
}

}  // namespace

void SysMessageBoxToTerminal(const char* caption, const char* text) {
    if (!caption) caption = "";
    if (!text) text = "";
    const size_t length = std::strlen(text);
    const bool ends_line = length > 0 && text[length - 1] == '\n';
    const std::string line = std::string(caption) + ": " + text + (ends_line ? "" : "\n");
    SysTerminalWrite(line.data(), line.size());
}

void SysMessageBox(const char* caption, const char* text) {
    if (!caption) caption = "";
    if (!text) text = "";
    if (box_state.handler) {
        box_state.handler(caption, text);
        return;
    }
    SysMessageBoxToTerminal(caption, text);
    if (AppendToBoxLog(caption, text)) return;
    ShowSdlBox(caption, text);
}

void SysSetMessageBoxHandler(std::function<void(const char* caption, const char* text)> handler) {
    box_state.handler = std::move(handler);
}

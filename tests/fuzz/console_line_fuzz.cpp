// Fuzzes the console's command line through the window procedure: each byte is a
// character message, except 0xF8..0xFF which press Enter, Backspace, Up, Down, F1,
// Page Up, Page Down or End. Every command the module receives is a terminated text of
// at most 511 characters, and the input line always stays terminated.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/config.h"
#include "base/host.h"
#include "base/log.h"
#include "input/window_proc.h"
#include "quola/prog.h"
#include "sys/messages.h"

namespace {

constexpr uintptr_t kKeys[8] = {0x0D, 0x08, 0x26, 0x28, 0x70, 0x21, 0x22, 0x23};

ProgInterface module_record;

int32_t CheckCommand(ProgEvent e) {
    if (e.type == QUO_EV_CONSOLE_COMMAND) {
        const char* text = reinterpret_cast<const char*>(e.param);
        if (text == nullptr || std::memchr(text, 0, kConsoleInputBytes) == nullptr) std::abort();
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = AllocateConsoleRing();
    if (!ready) return 0;
    ResetWindowState();
    config = Config{};
    config.enable_console = 1;
    config.console_toggle_key = '`';
    module_record = ProgInterface{};
    module_record.Event = CheckCommand;
    host.prog = &module_record;
    MainWindowProc(kMsgChar, '`', 0);   // open the console
    for (size_t i = 0; i < size; ++i) {
        if (data[i] >= 0xF8)
            MainWindowProc(kMsgKeyDown, kKeys[data[i] - 0xF8], 0);
        else
            MainWindowProc(kMsgChar, data[i], 0);
        if (std::memchr(console.console_input, 0, kConsoleInputBytes) == nullptr) std::abort();
    }
    MainWindowProc(kMsgKeyDown, 0x0D, 0);
    host.prog = nullptr;
    return 0;
}

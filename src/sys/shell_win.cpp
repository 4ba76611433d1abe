// The desktop's "open" action on Windows: ShellExecuteW with the "open" verb and the text
// as the file, as the engine's own call; no command line is built, so no character of the
// text reaches a shell. SysSpawnDetached starts a program with CreateProcessW.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "sys/shell.h"
#include "sys/win_text.h"
#include "sys/window.h"

namespace {

bool ShellExecuteOpen(const char* const argv[]);

ShellSteps shell_steps = {SysMinimiseMainWindow, ShellExecuteOpen};

// argv is {"open", text}: the steps keep the POSIX build's shape, the verb first.
bool ShellExecuteOpen(const char* const argv[]) {
    if (!argv || !argv[0] || !argv[1]) return false;
    const std::wstring verb = WinWide(argv[0]);
    const std::wstring file = WinWide(argv[1]);
    const HINSTANCE result = ShellExecuteW(nullptr, verb.c_str(), file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;  // its documented success test
}

// One argument quoted the way CommandLineToArgvW reads it back.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!line.empty()) line += L' ';
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
        else line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

}  // namespace

ShellSteps& SysShellSteps() { return shell_steps; }

bool SysSpawnDetached(const char* const argv[]) {
    if (!argv || !argv[0]) return false;
    std::wstring line;
    for (const char* const* arg = argv; *arg; ++arg) AppendQuoted(line, WinWide(*arg));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);  // not waited for; nothing to reap on Windows
    return true;
}

bool SysShellOpen(const char* text) {
    if (!text) return false;
    if (shell_steps.minimise) shell_steps.minimise();
    const char* argv[] = {"open", text, nullptr};
    return shell_steps.spawn && shell_steps.spawn(argv);
}

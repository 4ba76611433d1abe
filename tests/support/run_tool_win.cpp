// Running a tool on Windows: CreateProcessW with a command line quoted the way the C
// runtime splits it again, its output sent to NUL.
#include <windows.h>

#include "support/command_line_win.h"
#include "support/run_tool.h"

int TestRunTool(const std::string& program, const std::vector<std::string>& args) {
    std::wstring line = CommandLine(program, args);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                              nullptr);
    if (null == INVALID_HANDLE_VALUE) return -1;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = null;
    startup.hStdError = null;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(Wide(program).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process);
    CloseHandle(null);
    if (!started) return -1;
    CloseHandle(process.hThread);
    DWORD code = 0;
    const bool done = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                      GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    if (!done || (code >= 0xC0000000u && code != 0xFFFFFFFFu)) return -1;   // an exception ended it
    return static_cast<int>(code & 0xFF);
}

// Running a tool on Windows: CreateProcessW with a command line quoted the way the C
// runtime splits it again, its output sent to NUL.
#include <windows.h>

#include "support/command_line_win.h"
#include "support/run_tool.h"

int TestRunTool(const std::string& program, const std::vector<std::string>& args) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                              nullptr);
    if (null == INVALID_HANDLE_VALUE) return -1;
    const StartedProcess started = StartProcess(program, args, null, null);
    CloseHandle(null);
    if (started.process == nullptr) return -1;
    DWORD code = 0;
    const bool done = WaitForSingleObject(started.process, INFINITE) == WAIT_OBJECT_0 &&
                      GetExitCodeProcess(started.process, &code);
    CloseHandle(started.process);
    if (!done || (code >= 0xC0000000u && code != 0xFFFFFFFFu)) return -1;   // an exception ended it
    return static_cast<int>(code & 0xFF);
}

// A tool beside a test on Windows: CreateProcessW with its output on an anonymous pipe,
// read as it comes (the pipe is polled); TerminateProcess ends it.
#include <windows.h>

#include "support/command_line_win.h"
#include "support/tool_process.h"

// Holds the process handle and the read end of the output pipe, each null when there is none. The
// constructor fills both, ReadLine polls the pipe, and WaitExit or the destructor closes the
// process handle, whichever comes first. The pipe outlives the process, so remaining output can be
// read after the exit.
struct TestToolProcess::State {
    HANDLE process = nullptr;
    HANDLE output = nullptr;
};

TestToolProcess::TestToolProcess(const std::string& program, const std::vector<std::string>& args)
    : state_(new State) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return;
    // The pipe was created with both ends inheritable; only the write end is meant for the tool.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    state_->process = StartProcess(program, args, write_end, GetStdHandle(STD_ERROR_HANDLE)).process;
    // While this copy stayed open, the pipe would not report its end when the tool exits.
    CloseHandle(write_end);
    state_->output = read_end;
}

TestToolProcess::~TestToolProcess() {
    if (state_->process != nullptr) {
        TerminateProcess(state_->process, 1);
        WaitForSingleObject(state_->process, INFINITE);
        CloseHandle(state_->process);
    }
    if (state_->output != nullptr) CloseHandle(state_->output);
}

bool TestToolProcess::running() const { return state_->process != nullptr; }

std::string TestToolProcess::ReadLine(int timeout_ms) {
    std::string line;
    // One deadline covers the whole line, however many pieces it arrives in.
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
    while (line.empty() || line.back() != '\n') {
        DWORD waiting = 0;
        if (!PeekNamedPipe(state_->output, nullptr, 0, nullptr, &waiting, nullptr)) break;  // it ended
        if (waiting == 0) {
            if (GetTickCount64() >= end) break;
            Sleep(5);
            continue;
        }
        char c = 0;
        DWORD got = 0;
        if (!ReadFile(state_->output, &c, 1, &got, nullptr) || got != 1) break;
        // "ok\r\n" comes back as "ok\n"; a "\r" without a "\n" after it stays.
        if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
        line += c;
    }
    return line;
}

int TestToolProcess::WaitExit(int timeout_ms) {
    if (state_->process == nullptr || WaitForSingleObject(state_->process, static_cast<DWORD>(timeout_ms)) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    const bool got = GetExitCodeProcess(state_->process, &code);
    CloseHandle(state_->process);
    state_->process = nullptr;
    // Codes from 0xC0000000 up are how Windows reports a crash, such as 0xC0000005 for an access
    // violation. 0xFFFFFFFF is exit(-1) and becomes 255, as on POSIX.
    if (!got || (code >= 0xC0000000u && code != 0xFFFFFFFFu)) return -2;
    return static_cast<int>(code & 0xFF);
}

// Child processes for the integration tests on Windows: CreateProcessW with the game
// folder as working folder, the standard error sent to a file, the wait with a limit.
// Closing the window is a WM_CLOSE posted to the child's top-level windows, which SDL
// turns into the closing of the main window as it does with the termination signal.
#include <windows.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "integration/process.h"
#include "integration/process_win.h"

// The environment block: this process's variables with the entries applied ("NAME=value"
// sets, a bare "NAME" removes). Windows compares the names without regard to case.
std::wstring EnvironmentBlock(const std::vector<std::string>& env) {
    std::map<std::wstring, std::wstring, bool (*)(const std::wstring&, const std::wstring&)> vars(
        [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
            const std::wstring entry = p;
            const size_t eq = entry.find(L'=', 1);  // "=C:=C:\..." entries start with '='
            if (eq != std::wstring::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        FreeEnvironmentStringsW(block);
    }
    for (const std::string& e : env) {
        const size_t eq = e.find('=');
        if (eq == std::string::npos) vars.erase(Wide(e));
        else vars[Wide(e.substr(0, eq))] = Wide(e.substr(eq + 1));
    }
    std::wstring out;
    for (const auto& [name, value] : vars) out += name + L"=" + value + L'\0';
    out += L'\0';
    return out;
}

namespace {

BOOL CALLBACK CloseWindowOf(HWND window, LPARAM pid) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(pid)) PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

// How the child ended, in the POSIX terms the tests check: an exit status of 0 to 255, or
// the signal a structured exception (or abort's exit status 3) stands for.
void TakeExitCode(DWORD code, RunResult& result) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: case EXCEPTION_STACK_OVERFLOW: case EXCEPTION_IN_PAGE_ERROR:
        result.signal = SIGSEGV; return;
    case EXCEPTION_INT_DIVIDE_BY_ZERO: case EXCEPTION_FLT_DIVIDE_BY_ZERO: result.signal = SIGFPE; return;
    case EXCEPTION_ILLEGAL_INSTRUCTION: case EXCEPTION_PRIV_INSTRUCTION: result.signal = SIGILL; return;
    default: break;
    }
    if (code >= 0xC0000000u && code != 0xFFFFFFFFu) {  // exit(-1) is 0xFFFFFFFF: an exit status
        result.signal = SIGABRT;  // another unhandled exception
        return;
    }
    if (code == 3) {  // how the C runtime's abort() ends a process
        result.signal = SIGABRT;
        return;
    }
    result.exit_code = static_cast<int>(code & 0xFF);
}

}  // namespace

std::string GameFolder::CopyProgram(const std::string& from, const std::string& name) const {
    namespace fs = std::filesystem;
    CopyIn(from, name + ".exe");
    const fs::path to = fs::path(File(name)).parent_path();
    for (const auto& entry : fs::directory_iterator(fs::path(from).parent_path())) {
        const std::string file = entry.path().filename().string();
        if (entry.path().extension() == ".dll" && file != "picture_codec.dll")
            fs::copy_file(entry.path(), to / file, fs::copy_options::overwrite_existing);
    }
    return File(name + ".exe");
}

RunResult RunProgram(const GameFolder& folder, const std::string& program, const std::vector<std::string>& env,
                     const std::function<bool()>& close_when, int timeout_ms) {
    RunResult result;
    const std::string terminal = folder.File(".terminal_stderr");
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE err = CreateFileW(Wide(terminal).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::wstring block = EnvironmentBlock(env);
    const StartedProcess child = StartProcess(program, {}, GetStdHandle(STD_OUTPUT_HANDLE),
                                              err != INVALID_HANDLE_VALUE ? err : GetStdHandle(STD_ERROR_HANDLE),
                                              folder.path(), &block);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
    if (child.process == nullptr) {
        result.exit_code = 127;
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool closing = false;
    for (;;) {
        if (WaitForSingleObject(child.process, 5) == WAIT_OBJECT_0) break;
        if (std::chrono::steady_clock::now() > deadline) {
            TerminateProcess(child.process, 1);
            WaitForSingleObject(child.process, INFINITE);
            CloseHandle(child.process);
            result.timed_out = true;
            return result;
        }
        // The window may not be there yet when ready() turns true: posted again until it ends.
        if (close_when && (closing || close_when())) {
            closing = true;
            EnumWindows(CloseWindowOf, static_cast<LPARAM>(child.id));
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(child.process, &code);
    CloseHandle(child.process);
    TakeExitCode(code, result);
    result.terminal = folder.ReadText(".terminal_stderr");  // written in text mode
    return result;
}

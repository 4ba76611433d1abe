// The parent side of quola-run on Windows: quola-run starts its own executable again
// with the same command line, the shared page in an inherited file mapping whose handle
// the environment variable QUOLA_RUN_SESSION_PAGE names. The child runs in a job object
// that kills it when the job's handle closes, so the session never outlives quola-run.
// An exception exit (0xC0000005...) or the crash handler's record in the page is reported
// as a crash; Ctrl+C, Ctrl+Break and closing the console terminate the child.
#include <windows.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "runner/options.h"
#include "runner/session_page.h"
#include "runner/session_watch.h"
#include "sys/crash_signal.h"

namespace {

constexpr wchar_t kPageVariable[] = L"QUOLA_RUN_SESSION_PAGE";
// The exit code of a child that quola-run terminated on a console event.
constexpr UINT kInterruptedCode = 0xC000013Au;  // STATUS_CONTROL_C_EXIT

HANDLE child_process = nullptr;
volatile LONG interrupted_by = 0;  // the signal standing for the console event

BOOL WINAPI OnConsoleEvent(DWORD event) {
    const LONG signal = (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) ? SIGINT : SIGTERM;
    InterlockedCompareExchange(&interrupted_by, signal, 0);
    if (child_process) TerminateProcess(child_process, kInterruptedCode);
    return TRUE;  // quola-run itself ends when its wait returns
}

// The signal a structured exception stands for (as the C runtime maps faults), or 0.
int ExceptionSignal(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: case EXCEPTION_STACK_OVERFLOW: case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: case EXCEPTION_DATATYPE_MISALIGNMENT:
        return SIGSEGV;
    case EXCEPTION_INT_DIVIDE_BY_ZERO: case EXCEPTION_INT_OVERFLOW: case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION: case EXCEPTION_FLT_OVERFLOW: case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT: case EXCEPTION_FLT_DENORMAL_OPERAND: case EXCEPTION_FLT_STACK_CHECK:
        return SIGFPE;
    case EXCEPTION_ILLEGAL_INSTRUCTION: case EXCEPTION_PRIV_INSTRUCTION: return SIGILL;
    default: break;
    }
    // Other error statuses (a failed fast-fail, a heap corruption, ...) are crashes too;
    // 0xFFFFFFFF is exit(-1), an exit status. STATUS_CONTROL_C_EXIT is a console kill.
    if (code >= 0xC0000000u && code != 0xFFFFFFFFu && code != kInterruptedCode) return SIGABRT;
    return 0;
}

// The child's side: maps the page the parent made. False when the variable is not
// set or names no usable mapping (then this process is the parent).
bool OpenParentsPage() {
    wchar_t value[32];
    const DWORD n = GetEnvironmentVariableW(kPageVariable, value, 32);
    if (n == 0 || n >= 32) return false;
    // Never inherited further: the engine's own children are no sessions.
    SetEnvironmentVariableW(kPageVariable, nullptr);
    _putenv("QUOLA_RUN_SESSION_PAGE=");
    wchar_t* end = nullptr;
    const unsigned long long number = std::wcstoull(value, &end, 10);
    if (end == value || *end != L'\0' || number == 0) {
        std::fprintf(stderr, "quola-run: ignoring QUOLA_RUN_SESSION_PAGE (not a handle number)\n");
        return false;
    }
    const HANDLE mapping = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(number));
    void* view = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(WatchPage));
    CloseHandle(mapping);
    if (!view) {
        std::fprintf(stderr, "quola-run: ignoring QUOLA_RUN_SESSION_PAGE (no shared page there, error %lu)\n",
                     GetLastError());
        return false;
    }
    watch_page = static_cast<WatchPage*>(view);
    return true;
}

void MakeInheritable(DWORD which) {
    const HANDLE h = GetStdHandle(which);
    if (h && h != INVALID_HANDLE_VALUE) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
}

// Starts this executable again, suspended, with the same command line and the page's
// handle in the environment; the child is put in a kill-on-close job before it runs.
bool StartChild(HANDLE mapping, PROCESS_INFORMATION& pi, HANDLE& job) {
    std::wstring exe(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
        if (n == 0) return false;
        if (n < exe.size()) {
            exe.resize(n);
            break;
        }
        exe.resize(exe.size() * 2);
    }
    std::wstring command = GetCommandLineW();
    const std::wstring handle_text = std::to_wstring(reinterpret_cast<uintptr_t>(mapping));
    if (!SetEnvironmentVariableW(kPageVariable, handle_text.c_str())) return false;

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) MakeInheritable(which);
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    const BOOL started = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE,
                                        CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(kPageVariable, nullptr);
    if (!started) return false;

    job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job || !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(job, pi.hProcess)) {
        // Without the job the session could outlive quola-run: run in this process instead.
        std::fprintf(stderr, "quola-run: no job object for the session (error %lu); running it in this process\n",
                     GetLastError());
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, INFINITE);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        if (job) CloseHandle(job);
        return false;
    }
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    return true;
}

}  // namespace

bool RunSessionInChild(const std::string& game_folder) {
    if (OpenParentsPage()) {
        SysSetCrashObserver(WatchOnCrash);
        return true;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0, sizeof(WatchPage), nullptr);
    if (!mapping) return false;
    void* view = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(WatchPage));
    if (!view) {
        CloseHandle(mapping);
        return false;
    }
    WatchPage* page = new (view) WatchPage();
    std::fflush(nullptr);
    PROCESS_INFORMATION pi{};
    // Kept open until this process ends: its closing ends the session.
    HANDLE job = nullptr;
    const bool started = StartChild(mapping, pi, job);
    CloseHandle(mapping);
    if (!started) {
        // The session runs in this process, unwatched.
        UnmapViewOfFile(view);
        return false;
    }
    watch_page = page;
    child_process = pi.hProcess;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    DWORD code = 0;
    if (WaitForSingleObject(pi.hProcess, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(pi.hProcess, &code))
        code = kInterruptedCode;
    std::fflush(nullptr);
    const int crash = watch_page->crash_signal.load();
    const int signal = ExceptionSignal(code);
    if (crash != 0 || signal != 0) {
        if (crash == 0) {
            // A fault the crash handler never saw: what the page knows.
            watch_page->crash_frame.store(watch_page->frames_done.load() + 1);
            watch_page->crash_running[0] = 0;
        }
        WatchReportCrash(game_folder, crash != 0 ? crash : signal);
        _exit(kExitCrashed);
    }
    const LONG interrupted = interrupted_by;
    if (interrupted != 0) {
        WatchReportKilled(game_folder, "by signal " + std::to_string(interrupted) + " (" +
                                           SysSignalName(static_cast<int>(interrupted)) + ")");
        _exit(kExitCrashed);
    }
    if (code > 255) {
        // Terminated from outside with an exit code no exit of the session has.
        char text[48];
        std::snprintf(text, sizeof text, "(exit code 0x%08lX)", static_cast<unsigned long>(code));
        WatchReportKilled(game_folder, text);
        _exit(kExitCrashed);
    }
    _exit(static_cast<int>(code));
}

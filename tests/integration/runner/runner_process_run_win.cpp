// quola-run started with CreateProcessW for the tests on Windows: its standard output and
// error sent to a file, the wait with a limit, the session found as quola-run's child
// process in a Toolhelp snapshot.
#include <windows.h>
#include <tlhelp32.h>

#include <map>
#include <string>

#include "integration/process_win.h"
#include "runner_process.h"

// Terminated with an exit code no exit of a session has (quola-run's own are 0 to 6).
const char* const kKilledSessionCause = "(exit code 0x0000DEAD)";

namespace {

constexpr UINT kKillCode = 0xDEAD;

std::map<int, HANDLE> started;  // the process handles of StartRunner's runs, by id

}  // namespace

int StartRunner(const std::string& cwd, const std::vector<std::string>& args, const std::string& output_file,
                const std::vector<std::string>& env) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileW(Wide(output_file).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return -1;
    std::wstring block = EnvironmentBlock(env);
    const StartedProcess run = StartProcess(QUOLA_RUN_BIN, args, out, out, cwd, &block);
    CloseHandle(out);
    if (run.process == nullptr) return -1;
    started[static_cast<int>(run.id)] = run.process;
    return static_cast<int>(run.id);
}

RunnerResult WaitRunner(int pid, const std::string& output_file, int timeout_ms) {
    RunnerResult result;
    const auto it = started.find(pid);
    if (it == started.end()) return result;
    const HANDLE process = it->second;
    started.erase(it);
    if (WaitForSingleObject(process, static_cast<DWORD>(timeout_ms)) != WAIT_OBJECT_0) {
        TerminateProcess(process, kKillCode);
        WaitForSingleObject(process, INFINITE);
        result.timed_out = true;
    }
    DWORD code = 0;
    if (!result.timed_out && GetExitCodeProcess(process, &code) && code <= 255) result.exit_code = static_cast<int>(code);
    CloseHandle(process);
    // Written in text mode: the line ends as "\n", as the tests compare them.
    for (char c : ReadRunnerOutput(output_file))
        if (c != '\r') result.output += c;
    return result;
}

bool EndRunner(int pid) {
    const auto it = started.find(pid);
    return it != started.end() && TerminateProcess(it->second, kKillCode);
}

bool KillProcess(int pid) {
    const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (!process) return false;
    const bool ok = TerminateProcess(process, kKillCode) != 0;
    CloseHandle(process);
    return ok;
}

int SessionProcessOf(int runner_pid) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    int found = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
        if (entry.th32ParentProcessID == static_cast<DWORD>(runner_pid)) found = static_cast<int>(entry.th32ProcessID);
    CloseHandle(snapshot);
    return found;
}

/*
 * Turns UTF-8 strings into a Windows command line and starts a process with it. StartProcess hands
 * program and arguments to CommandLine, which widens each with Wide and wraps it with
 * QuotedArgument, so that the child's C runtime splits out the same arguments. The caller owns the
 * returned process handle and must close it.
 */
#include "support/command_line_win.h"

#include <windows.h>

std::wstring Wide(const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

std::wstring QuotedArgument(const std::wstring& arg) {
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character decides: before a quote two become
        // five (2 * 2 + 1), the last escaping the quote; before a letter they stay two.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // Doubled so that a trailing backslash does not escape the closing quote.
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

std::wstring CommandLine(const std::string& program, const std::vector<std::string>& args) {
    std::wstring line = QuotedArgument(Wide(program));
    for (const std::string& a : args) line += L" " + QuotedArgument(Wide(a));
    return line;
}

StartedProcess StartProcess(const std::string& program, const std::vector<std::string>& args, void* output,
                            void* error, const std::string& folder, std::wstring* environment_block) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = error;
    std::wstring line = CommandLine(program, args);
    const std::wstring cwd = Wide(folder);
    PROCESS_INFORMATION process{};
    StartedProcess started;
    // CreateProcessW may write into the command line, hence the mutable buffer; TRUE lets the
    // child inherit the output handles.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                        environment_block ? CREATE_UNICODE_ENVIRONMENT : 0,
                        environment_block ? environment_block->data() : nullptr,
                        folder.empty() ? nullptr : cwd.c_str(), &startup, &process))
        return started;
    CloseHandle(process.hThread);
    started.process = process.hProcess;
    started.id = process.dwProcessId;
    return started;
}

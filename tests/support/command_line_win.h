// Programs started from tests on Windows: UTF-8 made wide, each argument quoted the way
// the C runtime splits the command line again, and the start itself.
#pragma once
#include <string>
#include <vector>

// UTF-8 to UTF-16.
std::wstring Wide(const std::string& s);
// One argument in double quotes: backslashes before a quote (or the closing quote) are
// doubled, a quote is escaped.
std::wstring QuotedArgument(const std::wstring& arg);
// The program and its arguments, each quoted.
std::wstring CommandLine(const std::string& program, const std::vector<std::string>& args);

// A started program: its process handle (a HANDLE; null when it did not start) and id.
struct StartedProcess {
    void* process = nullptr;
    unsigned long id = 0;
};
// Starts program with args, its standard output and error on the given inheritable
// handles (HANDLEs), its input this process's, in folder (empty: this process's) with
// environment_block (a wide block for CREATE_UNICODE_ENVIRONMENT; null: this process's).
StartedProcess StartProcess(const std::string& program, const std::vector<std::string>& args, void* output,
                            void* error, const std::string& folder = "", std::wstring* environment_block = nullptr);

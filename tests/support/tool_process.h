// A command-line tool kept running beside a test (a server), its standard output read
// line by line (one file per platform: tool_process_posix.cpp, tool_process_win.cpp).
#pragma once
#include <memory>
#include <string>
#include <vector>

class TestToolProcess {
public:
    // Starts program with args; running() tells whether that worked.
    TestToolProcess(const std::string& program, const std::vector<std::string>& args);
    // Ends the tool if it still runs, and waits for it.
    ~TestToolProcess();
    TestToolProcess(const TestToolProcess&) = delete;
    TestToolProcess& operator=(const TestToolProcess&) = delete;
    bool running() const;
    // The next line of its output with its "\n" (its "\r\n" on Windows, made "\n"), or
    // what came of it within timeout_ms.
    std::string ReadLine(int timeout_ms);
    // Its exit status (0 to 255) once it ended by itself within timeout_ms; -1 while it
    // still runs, -2 when it did not exit normally.
    int WaitExit(int timeout_ms);

private:
    struct State;
    std::unique_ptr<State> state_;
};

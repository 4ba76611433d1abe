// Running a command-line tool from a test and waiting for it (one file per platform:
// run_tool_posix.cpp, run_tool_win.cpp). Each argument reaches the tool as it is, spaces and
// quotes included; the tool's output is thrown away.
#pragma once
#include <string>
#include <vector>

// The tool's exit status (0 to 255), or -1 when it could not be started or did not exit.
int TestRunTool(const std::string& program, const std::vector<std::string>& args);

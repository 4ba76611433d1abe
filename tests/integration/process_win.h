// Pieces of the Windows child-process helpers that other test fixtures start processes with.
#pragma once
#include <string>
#include <vector>

#include "support/command_line_win.h"  // Wide

// This process's environment block with the entries applied ("NAME=value" sets, a bare
// "NAME" removes), for CreateProcessW with CREATE_UNICODE_ENVIRONMENT.
std::wstring EnvironmentBlock(const std::vector<std::string>& env);

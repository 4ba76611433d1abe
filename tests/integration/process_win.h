// Pieces of the Windows child-process helpers that other test fixtures start processes with.
#pragma once
#include <string>
#include <vector>

// UTF-8 to UTF-16.
std::wstring Wide(const std::string& s);
// This process's environment block with the entries applied ("NAME=value" sets, a bare
// "NAME" removes), for CreateProcessW with CREATE_UNICODE_ENVIRONMENT.
std::wstring EnvironmentBlock(const std::vector<std::string>& env);

// Command lines for programs started from tests on Windows: UTF-8 made wide, and each
// argument quoted the way the C runtime splits the line again.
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

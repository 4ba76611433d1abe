// UTF-8 (the engine's text) to and from UTF-16 (the wide-character Windows APIs).
// Declared without <windows.h>: wchar_t is 16 bits on Windows.
#pragma once
#include <string>

std::wstring WinWide(const char* utf8);
std::string WinUtf8(const wchar_t* wide);
// The message of a Windows error code (FormatMessageW), in UTF-8, without the line end.
std::string WinErrorText(unsigned long code);

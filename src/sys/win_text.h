// UTF-8 (the engine's text) to and from UTF-16 (the wide-character Windows APIs).
// Declared without <windows.h>: wchar_t is 16 bits on Windows.
#pragma once
#include <string>

std::wstring WinWide(const char* utf8);
std::string WinUtf8(const wchar_t* wide);
// The message of a Windows error code (FormatMessageW), in UTF-8, without the line end.
std::string WinErrorText(unsigned long code);
// The same for a failed file call, in the C runtime's words for the common conditions
// ("No such file or directory", "Permission denied"...), so that file log lines read as
// on the other builds; other codes as WinErrorText.
std::string WinFileErrorText(unsigned long code);

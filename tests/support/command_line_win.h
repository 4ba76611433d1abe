// Command lines for tools started from tests on Windows: UTF-8 made wide, and each
// argument quoted the way the C runtime splits the line again. Included by *_win.cpp
// files only.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

inline std::wstring TestWide(const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

// One argument in double quotes: backslashes before a quote (or the closing quote) are
// doubled, a quote is escaped.
inline std::wstring TestQuoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

inline std::wstring TestCommandLine(const std::string& program, const std::vector<std::string>& args) {
    std::wstring line = TestQuoted(TestWide(program));
    for (const std::string& a : args) line += L" " + TestQuoted(TestWide(a));
    return line;
}

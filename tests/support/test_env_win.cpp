// Fixture set-up calls of the tests on Windows: the C runtime's environment (which
// passes changes on to the process's own), folders with random names, and symbolic
// links where the user may make them. Windows has no FIFOs in the file system and no
// bus-error signal.
#include <windows.h>

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <system_error>

#include "support/test_env.h"

#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif

bool TestSetEnv(const char* name, const char* value, bool replace) {
    if (!replace && ::getenv(name)) return true;
    return ::_putenv_s(name, value) == 0;
}

// An empty value removes the variable in the C runtime.
bool TestUnsetEnv(const char* name) { return ::_putenv_s(name, "") == 0; }

std::string TestMakeTempFolder(const std::string& stem) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = stem;
        for (int i = 0; i < 6; ++i) path += kLetters[pick(random)];
        std::error_code ec;
        if (std::filesystem::create_directory(path, ec)) return path;
        if (ec && ec != std::errc::file_exists) return std::string();  // not a name clash
    }
    return std::string();
}

bool TestMakeFifo(const std::string&) { return false; }

namespace {

std::wstring Wide(const std::string& text) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

}  // namespace

bool TestMakeSymlink(const std::string& target, const std::string& path) {
    std::wstring to = Wide(target), at = Wide(path);
    if (to.empty() || at.empty()) return false;
    for (wchar_t& c : to)
        if (c == L'/') c = L'\\';  // a link's target is read with Windows separators only
    // A link to a folder is marked as one; a relative target is found from the link's folder.
    const std::filesystem::path seen = std::filesystem::path(to).is_absolute()
                                           ? std::filesystem::path(to)
                                           : std::filesystem::path(at).parent_path() / to;
    std::error_code ec;
    DWORD flags = std::filesystem::is_directory(seen, ec) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
    bool made = ::CreateSymbolicLinkW(at.c_str(), to.c_str(), flags | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    // Systems before developer mode refuse the unprivileged flag itself.
    if (!made && ::GetLastError() == ERROR_INVALID_PARAMETER) made = ::CreateSymbolicLinkW(at.c_str(), to.c_str(), flags);
    // Wine 8 answers success and makes nothing: only a link that is there counts.
    const DWORD attributes = made ? ::GetFileAttributesW(at.c_str()) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

int TestBusErrorSignal() { return 0; }

bool TestMountSmallDisk(const std::string&, int) { return false; }

void TestUnmount(const std::string&) {}

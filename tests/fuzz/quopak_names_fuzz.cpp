// Fuzzes quopak extract's member name filter and the escaping of printed names: a name
// the filter lets through never leads out of the destination (no ".." component, not
// absolute), and a printed name holds no control character.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quopak_commands.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool LeadsOutside(const std::string& name) {
    const bool drive = name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
    if (name.empty() || IsSeparator(name[0]) || drive) return true;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Stored names are zero-terminated and at most 510 bytes.
    std::string name(reinterpret_cast<const char*>(data), size < 510 ? size : 510);
    name = name.c_str();
    const char* why = nullptr;
    const bool safe = IsSafeMemberName(name.c_str(), &why);
    if (safe == (why != nullptr)) std::abort();
    if (safe && LeadsOutside(name)) std::abort();
    const std::string shown = EscapedName(name.c_str());
    for (unsigned char c : shown)
        if (c < 0x20 || c == 0x7F) std::abort();
    return 0;
}

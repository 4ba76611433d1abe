// The hash that names a game's single-instance lock (a lock file, or a named mutex on
// Windows), so the game's name never picks a path or an object name by itself.
#pragma once
#include <cstdint>

// FNV-1a 64 of the name ("" for null).
inline uint64_t SysInstanceNameHash(const char* text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
        hash ^= *p;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

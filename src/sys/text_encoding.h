// Text from the game module is in the platform's 8-bit code page (Latin-1 here); SDL
// wants UTF-8. These helpers convert between the two.
#pragma once
#include <cstdint>
#include <string>

// The text as UTF-8: kept when it already is valid UTF-8, else read as Latin-1.
std::string SysToUtf8(const char* text);
// Decodes UTF-8 into code points, calling emit for each; malformed bytes are skipped.
template <typename Emit>
void SysDecodeUtf8(const char* text, Emit emit);

// Next code point at p (advanced past it); -1 for a malformed sequence (p moves one byte).
int32_t SysNextUtf8(const unsigned char*& p);

template <typename Emit>
void SysDecodeUtf8(const char* text, Emit emit) {
    if (!text) return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const int32_t cp = SysNextUtf8(p);
        if (cp >= 0) emit(static_cast<uint32_t>(cp));
    }
}

// Latin-1 / UTF-8 conversion for window titles, message boxes and typed text.
#include "sys/text_encoding.h"

// Decodes UTF-8 strictly and converts text that fails the check from Latin-1. SysToUtf8 first runs
// SysNextUtf8 over the whole string; a single malformed sequence sends all of it through the
// Latin-1 path. The decoder needs null-terminated input.
int32_t SysNextUtf8(const unsigned char*& p) {
    const unsigned char lead = *p;
    int extra = 0;
    int32_t cp = 0;
    if (lead < 0x80) {
        ++p;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        ++p;
        return -1;
    }
    for (int i = 1; i <= extra; ++i) {
        // The terminator is no continuation byte, so a sequence cut off by the end stops here.
        if ((p[i] & 0xC0) != 0x80) {
            ++p;
            return -1;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    static const int32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values past 0x10FFFF: C0 80 decodes to 0, below the
    // two-byte minimum 0x80.
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++p;
        return -1;
    }
    p += extra + 1;
    return cp;
}

std::string SysToUtf8(const char* text) {
    if (!text) return std::string();
    bool valid = true;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        if (SysNextUtf8(p) < 0) {
            valid = false;
            break;
        }
    }
    if (valid) return text;
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x80) {
            out += static_cast<char>(*p);
        } else {
            // Latin-1 bytes equal their code points, so two bytes suffice: E9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (*p >> 6));
            out += static_cast<char>(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

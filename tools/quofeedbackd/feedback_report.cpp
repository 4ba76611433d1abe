// quofeedbackd's report handling: the four keys of the feedback form's datagram in
// their order, and the JSON line each report is stored as.
#include "feedback_report.h"

#include <cstdio>
#include <cstring>

namespace {

// Splits a feedback datagram into four strings and writes such strings out as one line of JSON.
// The parser and the JSON writer both walk the table kFields, whose member pointers say where each
// value lives, so key names and order agree on both sides. For output, each string is first
// checked as a whole for valid UTF-8, and that result decides how its bytes above 0x7F are
// written.
struct Field {
    const char* key;
    std::string FeedbackReport::*value;
};
// The order is part of the datagram format, and the last entry is special: its value runs to the
// end of the text. Moving or adding an entry changes both what is accepted and what is written.
constexpr Field kFields[] = {
    {"feedback_text", &FeedbackReport::feedback_text},
    {"feedback_moreinfo", &FeedbackReport::feedback_moreinfo},
    {"name", &FeedbackReport::name},
    {"source", &FeedbackReport::source},
};

// Length of the UTF-8 sequence at p (1 to 4), 0 when it is not a valid one.
size_t Utf8Sequence(const unsigned char* p, size_t left) {
    // Reads p[0] unconditionally, so left must be at least 1; the loop in ValidUtf8 ensures that.
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    size_t n = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07;
    else return 0;
    if (n > left) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Smallest code point that needs n bytes, indexed by n. It rejects overlong forms: C0 80 has
    // valid bit patterns but decodes to 0, below the 0x80 required for two bytes. Surrogates and
    // values above 0x10FFFF are refused too.
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool ValidUtf8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (size_t i = 0; i < s.size();) {
        const size_t n = Utf8Sequence(p + i, s.size() - i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

void AppendEscaped(std::string& out, unsigned char c) {
    switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
    }
    if (c < 0x20 || c == 0x7F) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
        return;
    }
    out += static_cast<char>(c);
}

}  // namespace

bool ParseFeedbackReport(const uint8_t* data, size_t size, FeedbackReport& out, std::string& reason) {
    // Clears values from an earlier call. After a failure further on, out may still hold the
    // fields read up to that point, so callers must go by the return value.
    out = FeedbackReport{};
    if (size > kMaxReportBytes) {
        reason = "report too large";
        return false;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos) {
        reason = "malformed report";
        return false;
    }
    size_t pos = 0;
    for (size_t i = 0; i < sizeof kFields / sizeof kFields[0]; ++i) {
        const std::string key = std::string(kFields[i].key) + "\\";
        // pos never exceeds text.size(), which compare needs in order not to throw. A text that
        // ends too early simply fails to match.
        if (text.compare(pos, key.size(), key) != 0) {
            reason = "malformed report";
            return false;
        }
        pos += key.size();
        const bool last = i + 1 == sizeof kFields / sizeof kFields[0];
        // The first three values end at the next backslash, so in name\Bob\source\x the value is
        // "Bob" and pos moves on to "source". The last value keeps any backslashes it contains.
        const size_t end = last ? text.size() : text.find('\\', pos);
        if (end == std::string::npos) {
            reason = "malformed report";
            return false;
        }
        out.*kFields[i].value = text.substr(pos, end - pos);
        pos = last ? end : end + 1;
    }
    return true;
}

std::string JsonString(const std::string& bytes) {
    std::string out = "\"";
    if (ValidUtf8(bytes)) {
        for (unsigned char c : bytes) {
            if (c >= 0x80) out += static_cast<char>(c);
            else AppendEscaped(out, c);
        }
    } else {
        for (unsigned char c : bytes) {
            if (c < 0x80) {
                AppendEscaped(out, c);
            } else {
                // Latin-1 codes 0x80 to 0xFF always take two bytes in UTF-8: 0xE9 becomes C3 A9.
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    }
    out += "\"";
    return out;
}

std::string ReportJsonLine(const FeedbackReport& r, const std::string& received, const std::string& from) {
    std::string line = "{\"received\":" + JsonString(received) + ",\"from\":" + JsonString(from);
    for (const Field& f : kFields) line += ",\"" + std::string(f.key) + "\":" + JsonString(r.*f.value);
    line += "}\n";
    return line;
}

// Fuzz target: quofeedbackd's reading of a report datagram and the JSON line it stores.
// Whatever arrives, the line is one line of valid UTF-8 without raw control characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "feedback_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FeedbackReport report;
    std::string reason;
    if (!ParseFeedbackReport(data, size, report, reason)) {
        if (reason.empty()) std::abort();
        return 0;
    }
    const std::string line = ReportJsonLine(report, "2024-01-01T00:00:00Z", "127.0.0.1:1");
    if (line.empty() || line.back() != '\n') std::abort();
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7F) std::abort();
        if (c >= 0x80) {  // a whole UTF-8 sequence
            size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
            if (n == 0 || i + n > line.size() - 1) std::abort();
            for (size_t k = 1; k < n; ++k)
                if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) std::abort();
            i += n - 1;
        }
    }
    return 0;
}

// quofeedbackd's report handling: the feedback form's datagram read into its four
// values, and one report as one line of JSON.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr size_t kMaxReportBytes = 8192;  // larger datagrams are refused

struct FeedbackReport {
    std::string feedback_text, feedback_moreinfo, name, source;
};

// "feedback_text\<v>\feedback_moreinfo\<v>\name\<v>\source\<v>": the keys in this order,
// the first three values without a backslash, the last one the rest of the datagram.
// False with a reason for anything else (zero bytes, missing keys, too large).
bool ParseFeedbackReport(const uint8_t* data, size_t size, FeedbackReport& out, std::string& reason);

// A JSON string of the bytes: kept when they are valid UTF-8, else read as Latin-1;
// quotes, backslashes and control characters escaped.
std::string JsonString(const std::string& bytes);

// {"received":...,"from":...,"feedback_text":...,"feedback_moreinfo":...,"name":...,"source":...}
// and a line feed.
std::string ReportJsonLine(const FeedbackReport& report, const std::string& received, const std::string& from);

// quofeedbackd's report handling: the four keys in order, what is refused, and the
// JSON line with its escaping.
#include <gtest/gtest.h>

#include "feedback_report.h"

namespace {

// The length goes in separately from the pointer, so a text with a zero byte inside reaches the
// parser whole instead of ending there.
bool Parse(const std::string& text, FeedbackReport& r, std::string& reason) {
    return ParseFeedbackReport(reinterpret_cast<const uint8_t*>(text.data()), text.size(), r, reason);
}

TEST(FeedbackReport, TheFourKeysInOrderTheLastValueTakesTheRest) {
    FeedbackReport r;
    std::string reason;
    // The source value holds a backslash itself. It is the last key, so nothing after it is split
    // off and "My\Game" arrives as one value.
    ASSERT_TRUE(Parse("feedback_text\\hi|there\\feedback_moreinfo\\todo\\name\\Jo\\source\\My\\Game", r, reason));
    EXPECT_EQ(r.feedback_text, "hi|there");
    EXPECT_EQ(r.feedback_moreinfo, "todo");
    EXPECT_EQ(r.name, "Jo");
    EXPECT_EQ(r.source, "My\\Game");  // the game's name is sent unchanged
    // Two backslashes in a row are an empty value, which is accepted. The record still holds the
    // first report's values, so the empty strings also show that a second parse overwrites them.
    ASSERT_TRUE(Parse("feedback_text\\\\feedback_moreinfo\\\\name\\\\source\\", r, reason));
    EXPECT_EQ(r.feedback_text, "");
    EXPECT_EQ(r.source, "");
}

TEST(FeedbackReport, AnythingElseIsRefusedWithAReason) {
    // The bad inputs are built from this accepted shape, so one defect at a time decides. The
    // length 17 in the table counts the zero byte: 13 for the key, then backslash, a, zero and b.
    const std::string good = "feedback_text\\a\\feedback_moreinfo\\b\\name\\c\\source\\d";
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"", "malformed report"},
        {"hello", "malformed report"},
        {"feedback_text\\a\\name\\c\\feedback_moreinfo\\b\\source\\d", "malformed report"},  // keys out of order
        {"feedback_text\\a\\feedback_moreinfo\\b\\name\\c", "malformed report"},             // no source
        {"feedback_text\\a", "malformed report"},
        {" " + good, "malformed report"},
        {std::string("feedback_text\\a\0b", 17) + "\\feedback_moreinfo\\b\\name\\c\\source\\d", "malformed report"},
        {good + std::string(kMaxReportBytes, 'x'), "report too large"},
    };
    // The message is cut to 60 characters because the oversized case would otherwise print its
    // whole text.
    for (const auto& c : cases) {
        FeedbackReport r;
        std::string reason;
        EXPECT_FALSE(Parse(c.text, r, reason)) << c.text.substr(0, 60);
        EXPECT_EQ(reason, c.reason) << c.text.substr(0, 60);
    }
}

TEST(FeedbackReport, JsonLinesEscapeAndKeepTextReadable) {
    // The bytes ED A0 80 would decode to a surrogate, so each is read as Latin-1 on its own: ED
    // becomes C3 AD, A0 becomes C2 A0 and 80 becomes C2 80.
    const struct {
        std::string bytes, json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"q\"b\\s/", "\"q\\\"b\\\\s/\""},
        {"a\r\nb\tc\x01\x1f\x7f", "\"a\\r\\nb\\tc\\u0001\\u001f\\u007f\""},
        {"J\xE9r\xF4me", "\"J\xC3\xA9r\xC3\xB4me\""},      // Latin-1, as the form sends it
        {"J\xC3\xA9r\xC3\xB4me", "\"J\xC3\xA9r\xC3\xB4me\""},  // already UTF-8: kept
        {"\xED\xA0\x80", "\"\xC3\xAD\xC2\xA0\xC2\x80\""},   // a UTF-16 surrogate is not UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.bytes), c.json) << c.bytes;
    // The values are given by position, so this depends on the order in which the fields are
    // declared.
    FeedbackReport r{"hi", "todo", "Jo", "Game"};
    EXPECT_EQ(ReportJsonLine(r, "2024-01-02T03:04:05Z", "127.0.0.1:5000"),
              "{\"received\":\"2024-01-02T03:04:05Z\",\"from\":\"127.0.0.1:5000\",\"feedback_text\":\"hi\","
              "\"feedback_moreinfo\":\"todo\",\"name\":\"Jo\",\"source\":\"Game\"}\n");
}

}  // namespace

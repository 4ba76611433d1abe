// The feedback_server setting of quola.ini: "IPv4:port" taken, anything else logged and
// the previous value kept; the five integer keys read as before.
#include <gtest/gtest.h>

#include <string>

#include "base/config.h"
#include "base/log.h"

namespace {

TEST(FeedbackConfig, OnlyADottedAddressWithAPortIsTaken) {
    EXPECT_STREQ(Config{}.feedback_server, "127.0.0.1:53000");
    const struct {
        const char* line;
        const char* expected;
    } cases[] = {
        {"feedback_server 192.168.1.20:53000", "192.168.1.20:53000"},
        {"feedback_server\t10.0.0.1:1", "10.0.0.1:1"},
        {"feedback_server 255.255.255.255:65535 trailing words", "255.255.255.255:65535"},
        {"feedback_server feedback.example.org:53000", "127.0.0.1:53000"},  // names are not addresses here
        {"feedback_server 10.0.0.1", "127.0.0.1:53000"},
        {"feedback_server 10.0.0.1:0", "127.0.0.1:53000"},
        {"feedback_server 10.0.0.1:65536", "127.0.0.1:53000"},
        {"feedback_server 256.0.0.1:53000", "127.0.0.1:53000"},
        {"feedback_server 10.0.1:53000", "127.0.0.1:53000"},
        {"feedback_server 10.0.0.1:53000x", "127.0.0.1:53000"},
        {"feedback_server 1234.0.0.1:53000", "127.0.0.1:53000"},
        {"  feedback_server 10.0.0.1:53000", "127.0.0.1:53000"},  // parsed from the first column
        {"feedback_server", "127.0.0.1:53000"},
        // A line with one of the five keys is read as that key's line.
        {"enable_console 1 feedback_server 10.0.0.1:5", "127.0.0.1:53000"},
    };
    for (const auto& c : cases) {
        Config cfg;
        ParseConfigLine(cfg, c.line);
        EXPECT_STREQ(cfg.feedback_server, c.expected) << c.line;
    }
    Config cfg;
    ParseConfigLine(cfg, "enable_console 1 feedback_server 10.0.0.1:5");
    EXPECT_EQ(cfg.enable_console, 1);
}

TEST(FeedbackConfig, ARefusedValueIsLogged) {
    AllocateConsoleRing();
    Config cfg;
    ParseConfigLine(cfg, "feedback_server 10.0.0.1:5");
    ParseConfigLine(cfg, "feedback_server nowhere");
    EXPECT_STREQ(cfg.feedback_server, "10.0.0.1:5");
    EXPECT_STREQ(ConsoleRingLine(0),
                 "WARNING: quola.ini: feedback_server 'nowhere' is not an IPv4 address with a port; keeping '10.0.0.1:5'");
    FreeConsoleRing();
}

}  // namespace

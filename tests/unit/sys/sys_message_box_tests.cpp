// Message boxes never block a test: the handler seam, the QUOLA_MESSAGE_BOX_LOG file,
// and standard error when no real display exists. Also the Latin-1 to UTF-8 step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_env.h"
#include "sys/message_box.h"
#include "sys/text_encoding.h"

namespace {

TEST(SysMessageBox, HandlerReceivesEveryBox) {
    std::string got;
    SysSetMessageBoxHandler([&](const char* caption, const char* text) { got += std::string(caption) + "|" + text; });
    TestSetEnv("QUOLA_MESSAGE_BOX_LOG", "/nonexistent/never-written");  // the handler wins
    SysMessageBox("quola is upset", "Missing file picture_codec.dll\n");
    TestUnsetEnv("QUOLA_MESSAGE_BOX_LOG");
    SysSetMessageBoxHandler(nullptr);
    EXPECT_EQ(got, "quola is upset|Missing file picture_codec.dll\n");
}

TEST(SysMessageBox, LogFileGetsOneRecordPerBox) {
    char pattern[] = "/tmp/quola-box-XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);  // the boxes open the file themselves (Windows keeps an open file from others)
    TestSetEnv("QUOLA_MESSAGE_BOX_LOG", pattern);
    SysMessageBox("Game", "first");
    SysMessageBox("Quola Core", "Unable to initialize system. See generated log for details.");
    TestUnsetEnv("QUOLA_MESSAGE_BOX_LOG");
    std::ifstream in(pattern);
    std::stringstream all;
    all << in.rdbuf();
    std::remove(pattern);
    EXPECT_EQ(all.str(), "Game|first\nQuola Core|Unable to initialize system. See generated log for details.\n");
}

TEST(SysMessageBox, WithoutADisplayTheBoxGoesToStandardError) {
    TestSetEnv("SDL_VIDEODRIVER", "dummy");
    testing::internal::CaptureStderr();
    SysMessageBox("Space Game", "This game is already running on this computer. \n");
    SysMessageBox("Quola Core", "no line feed");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Space Game: This game is already running on this computer. \nQuola Core: no line feed\n");
}

TEST(SysTextEncoding, Latin1BecomesUtf8AndUtf8Stays) {
    struct Case { const char* in; const char* out; };
    const Case table[] = {
        {"plain", "plain"},
        {"Caf\xE9", "Caf\xC3\xA9"},
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"\xA7\xFF", "\xC2\xA7\xC3\xBF"},
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},  // an overlong form is not UTF-8: read as Latin-1
        {"", ""},
    };
    for (const Case& c : table) EXPECT_EQ(SysToUtf8(c.in), c.out) << c.in;
    EXPECT_EQ(SysToUtf8(nullptr), "");
}

}  // namespace

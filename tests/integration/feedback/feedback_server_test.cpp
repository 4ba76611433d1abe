// The feedback form against the real quofeedbackd on 127.0.0.1: the report typed into
// the dialog is stored as one JSON line and the player sees the success box; and what
// quofeedbackd answers to reports it cannot take.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "base/config.h"
#include "base/host.h"
#include "base/log.h"
#include "core/feedback.h"
#include "support/run_tool.h"
#include "support/test_env.h"
#include "support/tool_process.h"
#include "sys/window.h"
#include "unit/feedback/dialog_driver.h"
#include "unit/feedback/udp_peer.h"

namespace {

using namespace dialogtest;

// quofeedbackd in a temporary folder; its port read from the line it prints first.
class Server {
public:
    // Before it starts, at_start may prepare the folder the output goes to.
    explicit Server(const std::vector<std::string>& extra = {},
                    const std::function<void(const std::filesystem::path&)>& at_start = {}) {
        dir_ = std::filesystem::temp_directory_path() / ("quola-feedbackd-" + std::to_string(getpid()) + "-" + std::to_string(count_++));
        std::filesystem::create_directories(dir_);
        if (at_start) at_start(dir_);
        std::vector<std::string> args = {"--port", "0", "--output", Output()};
        args.insert(args.end(), extra.begin(), extra.end());
        tool_ = std::make_unique<TestToolProcess>(QUOFEEDBACKD, args);
        const std::string first = tool_->ReadLine(5000);
        const size_t colon = first.find("127.0.0.1:");
        if (colon != std::string::npos) port_ = std::atoi(first.c_str() + colon + 10);
    }
    ~Server() {
        tool_.reset();
        TestUnmount(dir_.string());  // when a test mounted a small disk there
        std::filesystem::remove_all(dir_);
    }
    int port() const { return port_; }
    std::string Output() const { return (dir_ / "feedback.jsonl").string(); }
    std::string Stored() const {
        std::ifstream in(Output());
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Exit status once it ended by itself (after --max-reports), -1 when it still runs.
    int WaitExit(int timeout_ms) { return tool_->WaitExit(timeout_ms); }

private:
    static inline int count_ = 0;
    std::filesystem::path dir_;
    std::unique_ptr<TestToolProcess> tool_;
    int port_ = 0;
};

std::string Ask(int port, const std::string& datagram) {
    feedbacktest::UdpPeer client;
    client.SendTo(TestAddress(0x7F000001u, static_cast<uint16_t>(port)), datagram);
    std::string reply;
    client.Receive(reply, 5000);
    return reply;
}

TEST(FeedbackServerTest, TheFormsReportIsStoredAsOneJsonLine) {
    Server server({"--max-reports", "1"});
    ASSERT_GT(server.port(), 0);
    ASSERT_TRUE(SysVideoInit()) << SDL_GetError();
    AllocateConsoleRing();
    ProgInterface record{};
    std::snprintf(record.name, sizeof record.name, "%s", "Space \"Quest\"");
    host.prog = &record;
    config = Config{};
    std::snprintf(config.feedback_server, sizeof config.feedback_server, "127.0.0.1:%d", server.port());
    std::vector<std::string> boxes;
    SysSetIconMessageBoxHandler([&](const char* c, const char* t, MessageBoxIcon) { boxes.push_back(std::string(c) + "|" + t); });
    Script script;
    script.steps = {[](Dialog* d) {
        Type(d, "Ren\xC3\xA9");
        Key(d, SDLK_TAB);
        Key(d, SDLK_TAB);
        Type(d, "It crashed \"twice\" in C:\\games");
        Key(d, SDLK_RETURN);
        Type(d, "second line");
        Click(d, kFeedbackSend);
        return true;
    },
                    [&boxes](Dialog* d) {  // a failed send leaves the form open: give up
                        if (boxes.empty()) return false;
                        Click(d, kFeedbackDontSend);
                        return true;
                    }};
    Drive(script);
    ShowFeedbackForm();
    Stop();
    SysSetIconMessageBoxHandler(nullptr);
    host.prog = nullptr;
    EXPECT_EQ(boxes, (std::vector<std::string>{"Feedback|Feedback sent successfully. Thank you for your feedback!"}));
    const std::string stored = server.Stored();
    EXPECT_NE(stored.find("\"feedback_text\":\"It crashed \\\"twice\\\" in C:|games\\r\\nsecond line\","), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"feedback_moreinfo\":\"todo\",\"name\":\"Ren\xC3\xA9\",\"source\":\"Space \\\"Quest\\\"\"}\n"),
              std::string::npos)
        << stored;
    EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 1);
    EXPECT_EQ(server.WaitExit(5000), 0);  // --max-reports 1: done after the one report
}

TEST(FeedbackServerTest, MalformedAndOversizedReportsAreRefusedAndNotStored) {
    Server server;
    ASSERT_GT(server.port(), 0);
    EXPECT_EQ(Ask(server.port(), "hello"), "Refused: malformed report");
    // The fields are well formed, so the 9000-character source is the sole reason for refusal.
    EXPECT_EQ(Ask(server.port(), "feedback_text\\x\\feedback_moreinfo\\todo\\name\\n\\source\\" + std::string(9000, 's')),
              "Refused: report too large");
    EXPECT_EQ(Ask(server.port(), "feedback_text\\x\\feedback_moreinfo\\todo\\name\\n\\source\\g"), "A");
    const std::string stored = server.Stored();
    EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 1) << stored;
}

TEST(FeedbackServerTest, HelpAndBadArguments) {
    const struct {
        std::vector<std::string> args;
        int exit_code;
    } cases[] = {
        {{"--help"}, 0}, {{"--port", "70000"}, 2}, {{"--address", "localhost"}, 2}, {{"--bogus"}, 2}, {{"--port"}, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(TestRunTool(QUOFEEDBACKD, c.args), c.exit_code) << c.args[0];
}

// The output must be a regular file: a FIFO (which would block the server for ever) or
// a folder there ends it at the start with status 1.
TEST(FeedbackServerTest, AFifoOrAFolderAsTheOutputIsRefusedAtTheStart) {
    const std::string dir = TestMakeTempFolder((std::filesystem::temp_directory_path() / "quola-feedbackd-").string());
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(TestMakeFifo(dir + "/pipe"));
    std::filesystem::create_directories(dir + "/folder");
    for (const char* name : {"pipe", "folder"}) {
        TestToolProcess tool(QUOFEEDBACKD, {"--port", "0", "--output", dir + "/" + name});
        EXPECT_EQ(tool.WaitExit(5000), 1) << name;
    }
    std::filesystem::remove_all(dir);
}

// A report that does not fit on the disk is refused and cut away whole: the reports
// before and after it are whole lines (a disk of 4 KB, where one can be mounted).
TEST(FeedbackServerTest, OnAFullDiskARefusedReportLeavesNoTornLine) {
    bool mounted = false;
    Server server({}, [&mounted](const std::filesystem::path& dir) { mounted = TestMountSmallDisk(dir.string(), 4); });
    if (!mounted) GTEST_SKIP() << "no small disk can be mounted here";
    ASSERT_GT(server.port(), 0);
    const auto report = [](const std::string& text) {
        return "feedback_text\\" + text + "\\feedback_moreinfo\\todo\\name\\n\\source\\g";
    };
    EXPECT_EQ(Ask(server.port(), report(std::string(2500, 'a'))), "A");
    EXPECT_EQ(Ask(server.port(), report(std::string(2500, 'b'))), "Refused: the report could not be stored");
    EXPECT_EQ(Ask(server.port(), report("c")), "A");
    const std::string stored = server.Stored();
    EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 2) << stored;
    EXPECT_EQ(stored.find("bbbb"), std::string::npos);
    EXPECT_NE(stored.find(std::string(2500, 'a') + "\","), std::string::npos);
    EXPECT_NE(stored.find("\"feedback_text\":\"c\","), std::string::npos) << stored;
    EXPECT_EQ(stored.back(), '\n');
}

}  // namespace

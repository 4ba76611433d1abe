// The feedback form against the real quofeedbackd on 127.0.0.1: the report typed into
// the dialog is stored as one JSON line and the player sees the success box; and what
// quofeedbackd answers to reports it cannot take.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/config.h"
#include "core/feedback.h"
#include "core/host.h"
#include "core/log.h"
#include "sys/window.h"
#include "unit/feedback/dialog_driver.h"
#include "unit/feedback/udp_peer.h"

// Starts the real server program as a child process and talks to it over loopback UDP. Server
// spawns it with a pipe as its standard output and learns the port from the first line, so a test
// checks the port before using it; the destructor stops the child and deletes its folder. One test
// drives the whole form, one sends hand-made datagrams through Ask, and the last spawns the
// program directly for its exit codes.
extern char** environ;

namespace {

using namespace dialogtest;

// quofeedbackd in a temporary folder; its port read from the line it prints first.
class Server {
public:
    explicit Server(const std::vector<std::string>& extra = {}) {
        dir_ = std::filesystem::temp_directory_path() / ("quola-feedbackd-" + std::to_string(getpid()) + "-" + std::to_string(count_++));
        std::filesystem::create_directories(dir_);
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // Port 0 lets the system pick a free port, which is why it must be read back from the
        // output.
        std::vector<std::string> args = {QUOFEEDBACKD, "--port", "0", "--output", Output()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, QUOFEEDBACKD, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's write end closed, a child that dies early gives end of file at once
        // instead of the 5 second wait.
        close(out[1]);
        stdout_ = out[0];
        const std::string first = ReadLine(5000);
        const size_t colon = first.find("127.0.0.1:");
        // Skips the ten characters matched. Without a match the port stays 0, and the tests stop
        // at their ASSERT_GT.
        if (colon != std::string::npos) port_ = std::atoi(first.c_str() + colon + 10);
    }
    ~Server() {
        // WaitExit sets pid_ to -1 once it has reaped the child, and kill with -1 would signal
        // every process the user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (stdout_ >= 0) close(stdout_);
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
    // Reads byte by byte so that nothing after the newline is consumed. The timeout applies to
    // each byte; on timeout or end of file the partial line is returned.
    std::string ReadLine(int timeout_ms) {
        std::string line;
        char c = 0;
        while (line.empty() || line.back() != '\n') {
            pollfd p{stdout_, POLLIN, 0};
            if (poll(&p, 1, timeout_ms) <= 0 || read(stdout_, &c, 1) != 1) break;
            line += c;
        }
        return line;
    }
    // Exit status once it ended by itself (after --max-reports), -1 when it still runs.
    int WaitExit(int timeout_ms) {
        for (int waited = 0; waited < timeout_ms; waited += 10) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                // -2 marks a child ended by a signal, distinct from an exit status and from still
                // running.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            }
            usleep(10000);
        }
        return -1;
    }

private:
    static inline int count_ = 0;
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int stdout_ = -1;
    int port_ = 0;
};

std::string Ask(int port, const std::string& datagram) {
    feedbacktest::UdpPeer client;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    client.SendTo(to, datagram);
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
    // Two tabs lead from the name to the text field, where Return adds a line break and does not
    // send.
    script.steps = {[](Dialog* d) {
        Type(d, "Ren\xC3\xA9");
        Key(d, SDLK_TAB);
        Key(d, SDLK_TAB);
        Type(d, "It crashed \"twice\" in C:\\games");
        Key(d, SDLK_RETURN);
        Type(d, "second line");
        Click(d, kFeedbackSend);
        return true;
    }};
    Drive(script);
    ShowFeedbackForm();
    Stop();
    // The handler refers to boxes and host.prog points at record, both locals, so both are cleared
    // before the test returns.
    SysSetIconMessageBoxHandler(nullptr);
    host.prog = nullptr;
    EXPECT_EQ(boxes, (std::vector<std::string>{"Feedback|Feedback sent successfully. Thank you for your feedback!"}));
    // Read before the server's exit is awaited, so the line must already be in the file when the
    // form reports success.
    const std::string stored = server.Stored();
    // The backslash separates fields in the datagram, so the typed one is stored as a bar. The
    // line break becomes escapes, which keeps the report on one line.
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
    // 70000 is past the 16-bit port range, localhost is a name and not a numeric address, and the
    // last case lacks its value.
    const struct {
        std::vector<std::string> args;
        int exit_code;
    } cases[] = {
        {{"--help"}, 0}, {{"--port", "70000"}, 2}, {{"--address", "localhost"}, 2}, {{"--bogus"}, 2}, {{"--port"}, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {QUOFEEDBACKD};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, QUOFEEDBACKD, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // Waits without a limit, so a case may only use arguments that make the program exit by
        // itself.
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exit_code) << c.args[0];
    }
}

}  // namespace

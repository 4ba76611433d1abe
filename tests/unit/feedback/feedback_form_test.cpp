// The feedback form end to end under SDL's dummy driver: the dialog driven by injected
// events, the report on a test socket standing in for the feedback server, its exact
// bytes, the replies that count as success or failure, and the boxes the player sees.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <thread>

#include "base/config.h"
#include "base/host.h"
#include "base/log.h"
#include "core/feedback.h"
#include "dialog_driver.h"
#include "sys/clock.h"
#include "sys/user.h"
#include "sys/window.h"
#include "udp_peer.h"

using namespace dialogtest;
using feedbacktest::UdpPeer;

namespace {

// Sends feedback reports to a loopback socket and checks the bytes, the log and the boxes that
// result. SetUp points config.feedback_server at the fixture's socket, and Serve starts a thread
// that takes one report, because the code under test waits for its reply on the test's own thread.
// The form is driven by scripted dialog steps, or by calling FeedbackDialogProc directly to count
// messages. Boxes are kept as "caption|text|icon" strings so that one comparison covers all three
// parts. The last test needs neither form nor socket and checks only the message builder.
constexpr const char* kSuccess = "Feedback|Feedback sent successfully. Thank you for your feedback!|info";
constexpr const char* kFailure = "Feedback|Feedback send failed. Please try again.|exclamation";

class FeedbackFormTest : public ::testing::Test {
protected:
    // The port is already bound when this runs, since the server member is constructed with the
    // fixture. host.prog points into the fixture, and record.name is what the reports carry as
    // their source.
    void SetUp() override {
        ASSERT_TRUE(SysVideoInit()) << SDL_GetError();
        host = HostState{};
        record = ProgInterface{};
        std::snprintf(record.name, sizeof record.name, "%s", "Feedback Test");
        host.prog = &record;
        config = Config{};
        std::snprintf(config.feedback_server, sizeof config.feedback_server, "%s", server.Address().c_str());
        AllocateConsoleRing();
        SysSetIconMessageBoxHandler([this](const char* c, const char* t, MessageBoxIcon icon) {
            boxes.push_back(std::string(c) + "|" + t + (icon == MessageBoxIcon::kInformation ? "|info" : "|exclamation"));
        });
    }
    // The join comes first because the thread still uses server, report and reports, and
    // destroying a joinable std::thread ends the program. The box handler captures this and
    // host.prog points at record, so both are cleared before the fixture goes away.
    void TearDown() override {
        if (server_thread.joinable()) server_thread.join();
        Stop();
        SysSetIconMessageBoxHandler(nullptr);
        SysUseFakeClock(nullptr);
        host = HostState{};
    }
    // The stand-in server: takes one report, then answers as told (or not at all).
    void Serve(std::function<void(UdpPeer&)> answer) {
        // The report is stored and counted before the answer goes out, so a form that has its
        // reply implies that both are set. If nothing arrives within 20 seconds the thread just
        // ends, which keeps the join in TearDown from hanging.
        server_thread = std::thread([this, answer] {
            std::string got;
            if (!server.Receive(got, 20000)) return;
            report = got;
            reports.fetch_add(1);
            if (answer) answer(server);
        });
    }
    // Reads from index 0 up to the current line, so it gives the whole log only while the ring has
    // not wrapped.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (int i = 0; i < ConsoleCurrentLine(); ++i) out.push_back(ConsoleRingLine(i));
        return out;
    }
    // Shows the form, presses Send, and Don't send once a message box has answered.
    void ShowFormSendThenGiveUp() {
        Script script;
        script.steps = {[](Dialog* d) {
                            Click(d, kFeedbackSend);
                            return true;
                        },
                        [this](Dialog* d) {
                            // Returning false keeps the script on this step until the send has
                            // ended in a box. Only then is the form closed, since a failed send
                            // leaves it open.
                            if (boxes.empty()) return false;
                            Click(d, kFeedbackDontSend);
                            return true;
                        }};
        // The script has to be in place first, as ShowFeedbackForm does not return until the form
        // is closed.
        Drive(script);
        ShowFeedbackForm();
        Stop();   // the script ends here
    }

    bool Logged(const std::string& line) {
        const std::vector<std::string> l = Lines();
        return std::find(l.begin(), l.end(), line) != l.end();
    }

    ProgInterface record{};
    UdpPeer server;
    std::thread server_thread;
    std::string report;
    // Atomic because the server thread raises it while the test thread may be reading it.
    std::atomic<int> reports{0};
    std::vector<std::string> boxes;
};

TEST_F(FeedbackFormTest, TheTypedReportArrivesAndTheSuccessBoxEndsTheForm) {
    Serve([](UdpPeer& s) { s.Reply("A thanks"); });
    Script script;
    bool wait_text_after_send = false;
    script.steps = {
        [](Dialog* d) {
            EXPECT_EQ(ItemText(d, kFeedbackName), SysUserName().substr(0, 255));
            EXPECT_EQ(ItemText(d, kFeedbackHardware), "<enter cpu, mem and os here>");
            EXPECT_EQ(ItemText(d, kFeedbackComment), "<insert text here>");
            EXPECT_FALSE(SysDialogItemShown(d, kFeedbackWaitText));
            EXPECT_EQ(SysDialogFocus(d), kFeedbackName);
            Type(d, "Jo\\e");  // the name is selected: typing replaces it
            Key(d, SDLK_TAB);
            Type(d, "CPU 3GHz");
            Key(d, SDLK_TAB);
            Type(d, "a\\b c");
            Click(d, kFeedbackSend);
            return true;
        },
        [&](Dialog* d) {
            // This has to be read before the success box ends the form. There is time for it
            // because the send starts only on the fiftieth message after the click.
            wait_text_after_send = SysDialogItemShown(d, kFeedbackWaitText);
            return true;
        }};
    Drive(script);
    ShowFeedbackForm();
    EXPECT_TRUE(wait_text_after_send);
    EXPECT_EQ(report, "feedback_text\\a|b c\\feedback_moreinfo\\todo\\name\\Jo|e\\source\\Feedback Test");
    EXPECT_EQ(boxes, (std::vector<std::string>{kSuccess}));
    EXPECT_TRUE(Logged("Showing feedback form.."));
    EXPECT_TRUE(Logged("Sending 'feedback_text\\a|b c\\feedback_moreinfo\\todo\\name\\Jo|e\\source\\Feedback Test'"));
    EXPECT_TRUE(Logged("Recv: 'A thanks'"));
    EXPECT_TRUE(Logged("Returns 0"));
}

TEST_F(FeedbackFormTest, AnEmptyCommentStillSendsItsKeyAndAnyOtherReplyFails) {
    // "A" and "A thanks" are accepted in the other tests, so this reply shows that the first
    // letter is compared with its case.
    Serve([](UdpPeer& s) { s.Reply("a lower-case a is no acceptance"); });
    Script script;
    script.steps = {
        [](Dialog* d) {
            Type(d, "X");
            // Two Tabs go from the name past the hardware field to the comment.
            Key(d, SDLK_TAB);
            Key(d, SDLK_TAB);
            Key(d, SDLK_DELETE);  // the comment, selected by the Tab, is gone
            Click(d, kFeedbackSend);
            return true;
        },
        [&](Dialog* d) {
            if (boxes.empty()) return false;
            // The form stays open with the waiting text; Send could be pressed again.
            EXPECT_TRUE(SysDialogItemShown(d, kFeedbackWaitText));
            // Zero means that no send is pending, so another click would start the count again at
            // 1.
            EXPECT_EQ(feedback.send_countdown, 0);
            Click(d, kFeedbackDontSend);
            return true;
        }};
    Drive(script);
    ShowFeedbackForm();
    // The empty comment leaves nothing between two separators, hence the two backslashes in a row
    // after feedback_text.
    EXPECT_EQ(report, "feedback_text\\\\feedback_moreinfo\\todo\\name\\X\\source\\Feedback Test");
    EXPECT_EQ(boxes, (std::vector<std::string>{kFailure}));
    EXPECT_TRUE(Logged("Returns 1001"));
}

TEST_F(FeedbackFormTest, NoReplyWithinTheWaitFails) {
    FakeClock clock;  // the fifty-second wait passes at once
    SysUseFakeClock(&clock);
    // With no answer function the server takes the report and stays silent.
    Serve(nullptr);
    const uint32_t slept_before = clock.slept_ms;
    ShowFormSendThenGiveUp();
    EXPECT_EQ(boxes, (std::vector<std::string>{kFailure}));
    // Taken as a difference, so that time slept before the form was shown does not count towards
    // the fifty seconds.
    EXPECT_GE(clock.slept_ms - slept_before, 1000u * 50u);
    // rfind with position 0 can match only at the start of the line, so this says that no line
    // begins with "Recv:".
    for (const std::string& l : Lines()) EXPECT_NE(l.rfind("Recv:", 0), 0u) << l;
    // The fake clock lets the wait end before the stand-in server has taken the report.
    server_thread.join();
    EXPECT_EQ(reports.load(), 1);
}

TEST_F(FeedbackFormTest, AReplyFromAnotherPortIsIgnored) {
    Serve([](UdpPeer& s) {
        UdpPeer stranger;
        // The stranger has a port of its own and sends first, with text that would count as
        // success. If the sender were not checked, the success box would appear and this text
        // would be logged.
        stranger.SendTo(s.last_sender(), "A forged acceptance");
        s.Reply("X refused");
    });
    ShowFormSendThenGiveUp();
    EXPECT_EQ(boxes, (std::vector<std::string>{kFailure}));
    EXPECT_TRUE(Logged("Recv: 'X refused'"));
}

TEST_F(FeedbackFormTest, AReplyIsLoggedWithItsControlCharactersShown) {
    Serve([](UdpPeer& s) { s.Reply("X no\nSending 'forged'\x1b[2J"); });
    ShowFormSendThenGiveUp();
    // Each control character becomes \x and two upper-case hex digits, newline giving \x0A and
    // escape \x1B. The reply therefore stays on one log line and its second half cannot pose as a
    // "Sending" entry.
    EXPECT_TRUE(Logged("Recv: 'X no\\x0ASending 'forged'\\x1B[2J'"));
}

TEST_F(FeedbackFormTest, TheSendStartsOnTheFiftiethMessageAfterTheClick) {
    Serve([](UdpPeer& s) { s.Reply("A"); });
    FeedbackDialogProc(nullptr, kDlgCommand, kFeedbackSend, 0);
    EXPECT_EQ(feedback.send_countdown, 1);
    // The click sets the count to 1 and 49 ticks bring it to 50 with nothing sent yet. The next
    // message, whatever its kind, sends and puts the count back to 0.
    for (int i = 0; i < 49; ++i) FeedbackDialogProc(nullptr, kDlgTick, 0, 0);
    EXPECT_EQ(feedback.send_countdown, 50);
    EXPECT_EQ(reports.load(), 0);
    EXPECT_TRUE(boxes.empty());
    // The fiftieth: also when it is a close message, which ends the form first.
    FeedbackDialogProc(nullptr, kDlgClose, 0, 0);
    EXPECT_EQ(feedback.send_countdown, 0);
    EXPECT_EQ(reports.load(), 1);
    EXPECT_EQ(boxes, (std::vector<std::string>{kSuccess}));
    // Without a dialog to read from, name and comment are both sent as empty values.
    EXPECT_EQ(report, "feedback_text\\\\feedback_moreinfo\\todo\\name\\\\source\\Feedback Test");
}

TEST_F(FeedbackFormTest, NoEndpointMeansTheFailureBox) {
    // Written straight into the config because ParseConfigLine would refuse a host name. The
    // .invalid domain is reserved and never resolves.
    std::snprintf(config.feedback_server, sizeof config.feedback_server, "%s", "no-such-host.invalid:53000");
    FeedbackDialogProc(nullptr, kDlgCommand, kFeedbackSend, 0);
    for (int i = 0; i < 50; ++i) FeedbackDialogProc(nullptr, kDlgTick, 0, 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{kFailure}));
    // The failure comes before the point where the message is logged, so no "Sending" line may
    // appear.
    for (const std::string& l : Lines()) EXPECT_NE(l.rfind("Sending", 0), 0u) << l;
}

TEST(FeedbackMessage, BackslashesOfNameAndCommentBecomeBarsTheGamesNameStays) {
    char out[8192];
    BuildFeedbackMessage("c:\\dir\\", "\\me", "My\\Game", out, sizeof out);
    EXPECT_STREQ(out, "feedback_text\\c:|dir|\\feedback_moreinfo\\todo\\name\\|me\\source\\My\\Game");
    // The fields are read at most 4095 and 255 characters long.
    const std::string comment(5000, 'c'), name(300, 'n');
    BuildFeedbackMessage(comment.c_str(), name.c_str(), "G", out, sizeof out);
    // The whole message is 14 + 4095 + 29 + 255 + 9 = 4402 characters, far below the 8192 of out,
    // so the cuts come from the field limits and not from the buffer.
    EXPECT_EQ(std::string(out), "feedback_text\\" + std::string(4095, 'c') + "\\feedback_moreinfo\\todo\\name\\" +
                                    std::string(255, 'n') + "\\source\\G");
}

}  // namespace

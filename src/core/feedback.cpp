// The feedback form: dialog 101, its procedure with the delayed send, the report's
// text, the wait for the server's one reply (taken only from the server's address) and
// the boxes that tell the player whether the report arrived.
#include "core/feedback.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/config.h"
#include "base/host.h"
#include "base/log.h"
#include "net/net_os.h"
#include "net/net_services.h"
#include "net/net_state.h"
#include "sys/clock.h"
#include "sys/dialog.h"
#include "sys/user.h"

// Runs the feedback form and sends its text to the configured server as one datagram.
// ShowFeedbackForm blocks in the dialog while FeedbackDialogProc handles its messages. Pressing
// Send only starts feedback.send_countdown; later messages advance it until SendReport connects,
// sends and waits for the answer. That wait holds up the dialog's thread, which is why the waiting
// text is shown first. The form closes itself after a successful send and stays open after a
// failed one.
FeedbackState feedback;

namespace {

constexpr int kNameChars = 255, kCommentChars = 4095, kLoginBytes = 256;
constexpr int kMessageBytes = 8192;  // the four values and their keys, with room to spare
constexpr int32_t kSendAfterMessages = 50;

// Dialog 101: "Send Feedback", 311 x 213 dialog units.
constexpr DialogControlTemplate kControls[] = {
    {kDialogNoId, DialogControlKind::kStatic, "Feedback form beta.", 21, 19, 66, 8},
    {kDialogNoId, DialogControlKind::kStatic, "Your name:", 25, 44, 37, 8},
    {kFeedbackName, DialogControlKind::kEdit, "", 67, 45, 224, 14},
    {kDialogNoId, DialogControlKind::kStatic, "Hardware/OS:", 15, 70, 47, 8},
    {kFeedbackHardware, DialogControlKind::kEdit, "", 67, 67, 225, 14},
    {kDialogNoId, DialogControlKind::kStatic, "Comments:", 27, 93, 36, 8},
    {kFeedbackComment, DialogControlKind::kMultiLineEdit, "", 67, 92, 225, 71},
    {kFeedbackSend, DialogControlKind::kPushButton, "Send", 114, 171, 50, 14},
    {kFeedbackDontSend, DialogControlKind::kPushButton, "Don't send", 191, 171, 50, 14},
    {kFeedbackWaitText, DialogControlKind::kStatic, "Connecting feedback server, please wait..", 102, 200, 134, 8},
};
constexpr DialogTemplate kFeedbackTemplate{"Send Feedback", 311, 213, kControls,
                                           static_cast<int32_t>(sizeof kControls / sizeof kControls[0])};

// Closing goes through here so that the main window gets the focus back each time.
void EndForm(Dialog* dialog, intptr_t result) {
    SysEndDialog(dialog, result);
    SysFocusMainWindow();
}

// The backslash separates keys and values in the report, so one typed by the player would shift
// the fields after it: "C:\x" becomes "C:|x".
void ReplaceBackslashes(char* text) {
    for (char* p = text; *p; ++p)
        if (*p == '\\') *p = '|';
}

bool SameAddress(const NetAddress& a, const NetAddress& b) {
    return a.port == b.port && std::memcmp(a.addr, b.addr, sizeof a.addr) == 0;
}

// One datagram from the server's own address, or none within the wait.
std::string AwaitReply(NetHost* endpoint) {
    std::string reply;
    for (int i = 0; i < kFeedbackReplyPolls; ++i) {
        SysSleep(kFeedbackPollMs);
        if (TakeFeedbackReply(endpoint, &reply)) return reply;
    }
    return "fail";
}

std::string SendReport(Dialog* dialog) {
    // A game that never started the network may show the form: the socket library is
    // held for the report's own exchange (counted where the system counts its users).
    if (!NetOsStartup()) return "fail";
    struct Release {
        ~Release() { NetOsCleanup(); }
    } release;
    NetHost* endpoint = NET_ConnectServer(config.feedback_server, kFeedbackPort, 0, NET_RAW);
    if (!endpoint) return "fail";
    char name[kNameChars + 1];
    char comment[kCommentChars + 1];
    SysGetDialogItemText(dialog, kFeedbackName, name, sizeof name);
    SysGetDialogItemText(dialog, kFeedbackComment, comment, sizeof comment);
    static char message[kMessageBytes];
    BuildFeedbackMessage(comment, name, host.prog ? host.prog->name : "", message, sizeof message);
    Log("Sending '%s'\n", message);
    NetPacket packet{};
    packet.peer = endpoint;
    packet.size = static_cast<int32_t>(std::strlen(message));
    packet.data = reinterpret_cast<uint8_t*>(message);
    SendPacket(endpoint, &packet, NET_RAW);
    const std::string reply = AwaitReply(endpoint);
    NET_CloseNet(endpoint);
    return reply;
}

}  // namespace

bool TakeFeedbackReply(NetHost* endpoint, std::string* reply) {
    for (;;) {
        NetAddress sender{};
        const int n = NetReceiveDatagram(endpoint, &sender);
        if (n < 0) return false;
        // Datagrams from anyone else are dropped: only the server may answer for it.
        if (!SameAddress(sender, endpoint->address)) continue;
        const char* data = reinterpret_cast<const char*>(net.receive_buffer);
        reply->assign(data, strnlen(data, static_cast<size_t>(n)));
        Log("Recv: '%s'\n", EscapeControlCharacters(reply->c_str()).c_str());
        return true;
    }
}

bool FeedbackReplyAccepted(const std::string& reply) { return !reply.empty() && reply[0] == 'A'; }

void BuildFeedbackMessage(const char* comment, const char* name, const char* source, char* out, size_t capacity) {
    char c[kCommentChars + 1], n[kNameChars + 1];
    std::snprintf(c, sizeof c, "%s", comment ? comment : "");
    std::snprintf(n, sizeof n, "%s", name ? name : "");
    ReplaceBackslashes(c);
    ReplaceBackslashes(n);
    // The more-info field is always this fixed word; feedback servers read it as sent.
    static const char kMoreInfoField[] = "todo";
    std::snprintf(out, capacity, "feedback_text\\%s\\feedback_moreinfo\\%s\\name\\%s\\source\\%s", c,
                  kMoreInfoField, n, source ? source : "");
}

void ShowFeedbackForm() {
    // A countdown left from an earlier form would otherwise send without a press of the button.
    feedback.send_countdown = 0;
    Log("Showing feedback form..\n");
    const intptr_t result = SysRunDialog(kFeedbackTemplate, FeedbackDialogProc);
    Log("Returns %d\n", static_cast<int>(result));
}

intptr_t FeedbackDialogProc(Dialog* dialog, uint32_t message, uintptr_t wparam, intptr_t) {
    if (message == kDlgInit) {
        const std::string login = SysUserName().substr(0, kLoginBytes - 1);
        SysSetDialogItemText(dialog, kFeedbackName, login.c_str());
        SysSetDialogItemText(dialog, kFeedbackHardware, "<enter cpu, mem and os here>");
        SysSetDialogItemText(dialog, kFeedbackComment, "<insert text here>");
        SysShowDialogItem(dialog, kFeedbackWaitText, false);
        return 1;
    }
    const int32_t command = static_cast<int32_t>(wparam & 0xFFFFu);
    if (message == kDlgCommand && command == kFeedbackSend) {
        feedback.send_countdown = 1;
        SysShowDialogItem(dialog, kFeedbackWaitText, true);
        return 0;
    }
    if (message == kDlgCommand && command == kFeedbackDontSend) EndForm(dialog, kFeedbackDontSend);
    else if (message == kDlgClose) EndForm(dialog, static_cast<intptr_t>(wparam & 0xFFFFu));
    // Every other message (and after the two above): the countdown runs, so the waiting
    // text is on the screen before the send blocks the form.
    if (feedback.send_countdown > 0) {
        ++feedback.send_countdown;
        if (feedback.send_countdown > kSendAfterMessages) {
            feedback.send_countdown = 0;
            const std::string reply = SendReport(dialog);
            if (FeedbackReplyAccepted(reply)) {
                SysMessageBoxWithIcon("Feedback", "Feedback sent successfully. Thank you for your feedback!",
                                      MessageBoxIcon::kInformation);
                EndForm(dialog, static_cast<intptr_t>(wparam & 0xFFFFu));
            } else {
                SysMessageBoxWithIcon("Feedback", "Feedback send failed. Please try again.", MessageBoxIcon::kExclamation);
            }
        }
    }
    return 0;
}

// The feedback form: a modal dialog in which the player types a name and a comment;
// Send passes one text report to the feedback server and tells whether it arrived.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct Dialog;
struct NetHost;

struct FeedbackState {
    // 0: no send pending; after Send it counts the dialog's messages.
    int32_t send_countdown = 0;
};
extern FeedbackState feedback;

inline constexpr int32_t kFeedbackDialog = 101;
inline constexpr int32_t kFeedbackSend = 1000, kFeedbackDontSend = 1001, kFeedbackComment = 1002,
                         kFeedbackName = 1003, kFeedbackHardware = 1004, kFeedbackWaitText = 1005;
inline constexpr uint32_t kFeedbackPort = 53000;
inline constexpr int kFeedbackReplyPolls = 1000;   // each after a 50 ms sleep
inline constexpr uint32_t kFeedbackPollMs = 50;

// Shows the form modally (the "Feedback" interface); returns when it is closed.
void ShowFeedbackForm();
intptr_t FeedbackDialogProc(Dialog* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
// The report's text: backslashes in comment and name become "|"; the game's name stays.
void BuildFeedbackMessage(const char* comment, const char* name, const char* source, char* out, size_t capacity);
// Takes the first waiting datagram from the server's own address on the raw endpoint
// (its text up to the first zero byte) and logs it; datagrams from other senders are
// dropped. False when none from the server is waiting.
bool TakeFeedbackReply(NetHost* endpoint, std::string* reply);
// The server's reply says the report arrived (it begins with 'A').
bool FeedbackReplyAccepted(const std::string& reply);

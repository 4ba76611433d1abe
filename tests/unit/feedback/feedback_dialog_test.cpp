// The dialog engine with its window (SDL's dummy driver): messages to the procedure,
// commands from clicks and keys, typing, the main window's messages meanwhile, the
// quit message, drawing, and message boxes with their icon.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>

#include "dialog_driver.h"
#include "sys/dialog_draw.h"
#include "sys/message_box.h"
#include "sys/messages.h"
#include "sys/window.h"

using namespace dialogtest;

namespace {

// Control 20 is the first edit and so receives the initial focus. Control 23 is plain text but has
// an id, unlike the label, because the procedure hides it by id.
const DialogControlTemplate kControls[] = {
    {kDialogNoId, DialogControlKind::kStatic, "Name:", 4, 4, 30, 8},
    {20, DialogControlKind::kEdit, "", 40, 4, 100, 14},
    {21, DialogControlKind::kMultiLineEdit, "", 40, 24, 100, 40},
    {22, DialogControlKind::kPushButton, "Go", 40, 70, 40, 14},
    {23, DialogControlKind::kStatic, "Hidden text", 4, 90, 80, 8},
};
// The final 5 is the number of entries in kControls and has to change with them.
const DialogTemplate kTemplate{"Engine Test", 160, 110, kControls, 5};

struct Seen {
    uint32_t message;
    uintptr_t wparam;
};
// The dialog procedure is a plain function without captures, so its record is kept in globals,
// which SetUp clears for each test.
std::vector<Seen> seen;
// The answer to kDlgInit: 1 lets the dialog focus its first edit, 0 leaves the focus as the
// procedure set it, here on nothing.
intptr_t init_result = 1;

// Each message is recorded before it is acted on, so the one that ends the dialog is in the list
// too. The results differ by route: 77 for the Go button, 5 for the close message. Other commands
// are only recorded and leave the dialog open. The control id is in the low 16 bits of wparam.
intptr_t RecordingProc(Dialog* d, uint32_t message, uintptr_t wparam, intptr_t) {
    seen.push_back(Seen{message, wparam});
    if (message == kDlgInit) {
        SysShowDialogItem(d, 23, false);
        return init_result;
    }
    if (message == kDlgCommand && (wparam & 0xFFFF) == 22) SysEndDialog(d, 77);
    if (message == kDlgClose) SysEndDialog(d, 5);
    return 0;
}

std::vector<uint32_t> Messages() {
    std::vector<uint32_t> m;
    for (const Seen& s : seen) m.push_back(s.message);
    return m;
}

int Count(uint32_t message) {
    return static_cast<int>(std::count_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.message == message; }));
}

std::vector<Message> main_messages;
intptr_t MainProc(uint32_t id, uintptr_t wparam, intptr_t lparam) {
    main_messages.push_back(Message{id, wparam, lparam});
    return 0;
}

class FeedbackDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SysVideoInit()) << SDL_GetError();
        seen.clear();
        main_messages.clear();
        init_result = 1;
        SysClearMessages();
        SysSetWindowProc(MainProc);
    }
    // The hook and the box handlers refer to locals of the test body, which are gone by now, so
    // they must be removed before another dialog or box can call them.
    void TearDown() override {
        Stop();
        SysSetWindowProc(nullptr);
        SysClearMessages();
        SysSetIconMessageBoxHandler(nullptr);
        SysSetMessageBoxHandler(nullptr);
    }
};

TEST_F(FeedbackDialogTest, InitComesFirstAndAClickEndsTheDialogWithItsResult) {
    Script s;
    // Returning false repeats this step on later rounds until three ticks have been recorded.
    s.steps = {[](Dialog*) { return Count(kDlgTick) >= 3; },  // idle, the dialog ticks
               [](Dialog* d) {
                   EXPECT_EQ(SysDialogFocus(d), 20);  // init returned true: the first edit has the focus
                   EXPECT_FALSE(SysDialogItemShown(d, 23));
                   // Click only queues the two button events; the dialog handles them after the
                   // step has returned.
                   Click(d, 22);
                   return true;
               }};
    Drive(s);
    EXPECT_EQ(SysRunDialog(kTemplate, RecordingProc), 77);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].message, kDlgInit);
    // The init message carries the id of the control that is to get the focus.
    EXPECT_EQ(seen[0].wparam, 20u);
    // Every processed event is a message: the button down and up, then the command.
    const std::vector<uint32_t> m = Messages();
    const auto down = std::find(m.begin(), m.end(), kDlgButtonDown);
    ASSERT_NE(down, m.end());
    // The comparison runs to the end of the list, so it also shows that no tick or other message
    // follows the command that ended the dialog.
    EXPECT_EQ(std::vector<uint32_t>(down, m.end()), (std::vector<uint32_t>{kDlgButtonDown, kDlgButtonUp, kDlgCommand}));
    EXPECT_EQ(seen.back().wparam, 22u);
}

TEST_F(FeedbackDialogTest, TypingTabbingAndTheCloseButton) {
    Script s;
    std::string name, comment;
    s.steps = {
        [](Dialog* d) {
            Type(d, "J\xC3\xA9r\xC3\xB4me \xE2\x82\xAC!");  // the euro sign has no Latin-1 code
            Key(d, SDLK_TAB);
            Type(d, "one");
            Key(d, SDLK_RETURN);
            Type(d, "two");
            return true;
        },
        [&](Dialog* d) {
            // The texts are read one step later because the first step only queued its typing. The
            // close event is pushed after the reading, while the controls still exist.
            name = ItemText(d, 20);
            comment = ItemText(d, 21);
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.windowID = SysDialogWindowId(d);
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            Push(e);
            return true;
        }};
    Drive(s);
    EXPECT_EQ(SysRunDialog(kTemplate, RecordingProc), 5);
    EXPECT_EQ(name, "J\xE9r\xF4me !");
    EXPECT_EQ(comment, "one\r\ntwo");
    // The name gives 8 characters, counting the space and the exclamation mark, and the two words
    // of the comment give 3 each: 8 + 3 + 3 = 14. Tab and Return are counted as key presses
    // instead.
    EXPECT_EQ(Count(kDlgChar), 14);  // each Latin-1 character typed (the euro sign is dropped)
    EXPECT_EQ(Count(kDlgKeyDown), 2);
    EXPECT_EQ(Count(kDlgClose), 1);
    EXPECT_EQ(Count(kDlgCommand), 0);  // Enter in the multi-line edit is a new line
}

TEST_F(FeedbackDialogTest, EscapeAndEnterAreCommandsTheProcedureMayIgnore) {
    init_result = 0;  // the procedure chose the focus itself: none
    Script s;
    s.steps = {[](Dialog* d) {
                   // With no control focused, Escape and Enter can't be taken by an edit or a
                   // button, so they become the dialog's own Cancel and OK commands.
                   EXPECT_EQ(SysDialogFocus(d), kDialogNoId);
                   Key(d, SDLK_ESCAPE);
                   Key(d, SDLK_RETURN);
                   return true;
               },
               [](Dialog* d) {
                   Click(d, 22);
                   return true;
               }};
    Drive(s);
    EXPECT_EQ(SysRunDialog(kTemplate, RecordingProc), 77);
    std::vector<uintptr_t> commands;
    for (const Seen& x : seen)
        if (x.message == kDlgCommand) commands.push_back(x.wparam);
    // The first two commands did not end the dialog, since the procedure acts only on 22; the
    // click in the second step was still needed.
    EXPECT_EQ(commands, (std::vector<uintptr_t>{kDialogIdCancel, kDialogIdOk, 22}));
}

TEST_F(FeedbackDialogTest, MainWindowMessagesAreDispatchedMeanwhileAndQuitEndsTheDialog) {
    Script s;
    s.steps = {[](Dialog*) {
                   // This goes into the main window's queue, so it reaches MainProc only if the
                   // dialog's loop dispatches that queue as well.
                   SysPostMessage(Message{kMsgKeyDown, 0x41, 1});
                   return true;
               },
               [](Dialog*) {
                   // The quit is held back until MainProc has received the key message, so the
                   // test proves dispatching before it proves ending.
                   if (main_messages.empty()) return false;
                   SysPostQuitMessage(3);
                   return true;
               }};
    Drive(s);
    // 0 is neither of the procedure's own results, which shows that the dialog ended without
    // SysEndDialog.
    EXPECT_EQ(SysRunDialog(kTemplate, RecordingProc), 0);
    ASSERT_GE(main_messages.size(), 1u);
    EXPECT_EQ(main_messages[0].id, kMsgKeyDown);
    // The quit message waits for the main loop again.
    Message m;
    bool quit_seen = false;
    while (SysGetMessage(m)) quit_seen = quit_seen || (m.id == kMsgQuit && m.wparam == 3);
    EXPECT_TRUE(quit_seen);
}

TEST_F(FeedbackDialogTest, HiddenControlsAreNotDrawnAndShownOnesAre) {
    std::vector<uint32_t> before, after;
    int32_t w = 0, h = 0, x = 0, y = 0, cw = 0, ch = 0;
    Script s;
    // Both pictures are taken within one step, so no event is handled between them and showing
    // control 23 is the only change.
    s.steps = {[&](Dialog* d) {
        SysDialogPixels(d, &before, &w, &h);
        SysShowDialogItem(d, 23, true);
        SysDialogPixels(d, &after, &w, &h);
        SysDialogItemRect(d, 23, &x, &y, &cw, &ch);
        Click(d, 22);
        return true;
    }};
    Drive(s);
    SysRunDialog(kTemplate, RecordingProc);
    ASSERT_EQ(static_cast<size_t>(w * h), before.size());
    // Counts pixels of exactly the text colour in the first 80 columns of control 23's rows. The
    // Go button ends at unit 84 and this control starts at 90, so no other control's text falls
    // into the band.
    auto dark_in_row_band = [&](const std::vector<uint32_t>& px) {
        int dark = 0;
        for (int yy = y; yy < y + ch; ++yy)
            for (int xx = x; xx < std::min(w, x + 80); ++xx) dark += px[yy * w + xx] == kDialogText;
        return dark;
    };
    EXPECT_EQ(dark_in_row_band(before), 0);
    EXPECT_GT(dark_in_row_band(after), 20);
}

TEST_F(FeedbackDialogTest, IconBoxesGoToTheirHandlerOrTheMessageBoxSeam) {
    std::vector<std::string> got;
    SysSetIconMessageBoxHandler([&](const char* c, const char* t, MessageBoxIcon icon) {
        got.push_back(std::string(c) + "|" + t + (icon == MessageBoxIcon::kInformation ? "|info" : "|exclamation"));
    });
    SysMessageBoxWithIcon("Feedback", "one", MessageBoxIcon::kInformation);
    SysMessageBoxWithIcon("Feedback", "two", MessageBoxIcon::kExclamation);
    SysSetIconMessageBoxHandler(nullptr);
    // Without its own handler, and no real display, the box takes the plain box's way.
    SysSetMessageBoxHandler([&](const char* c, const char* t) { got.push_back(std::string(c) + "|" + t); });
    SysMessageBoxWithIcon("Feedback", "three", MessageBoxIcon::kExclamation);
    EXPECT_EQ(got, (std::vector<std::string>{"Feedback|one|info", "Feedback|two|exclamation", "Feedback|three"}));
}

}  // namespace

// The message queue and the SDL event translation: order, the character step of
// Enter/Backspace/Tab/Escape, key and system-key messages with their bits, characters
// in Latin-1, mouse and wheel packing, activation, and one close per window close.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "support/test_env.h"
#include "sys/keys.h"
#include "sys/messages.h"
#include "sys/window.h"

namespace {

// Takes messages until SysGetMessage answers false and returns them in queue order. The queue is
// empty afterwards, so a test that drains between two steps sees just what the second step added.
std::vector<Message> Drain() {
    std::vector<Message> out;
    Message m;
    while (SysGetMessage(m)) out.push_back(m);
    return out;
}

// Sets id, wparam and lparam and leaves the other fields, such as key_state, as a default Message
// has them. A test that depends on modifiers therefore goes through pumped SDL events instead.
Message Make(uint32_t id, uintptr_t wparam = 0, intptr_t lparam = 0) {
    Message m;
    m.id = id;
    m.wparam = wparam;
    m.lparam = lparam;
    return m;
}

TEST(SysMessages, QueueIsFirstInFirstOut) {
    // The queue belongs to the process, not to the test: a message left by an earlier test would
    // shift the indices checked below.
    SysClearMessages();
    SysPostMessage(Make(kMsgMove, 1));
    SysPostMessage(Make(kMsgKeyDown, 0x41));
    SysPostQuitMessage(-1);
    // A peek must not take anything: Drain still has to find all three messages after it.
    ASSERT_TRUE(SysPeekMessage());
    const std::vector<Message> got = Drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].id, kMsgMove);
    EXPECT_EQ(got[1].id, kMsgKeyDown);
    EXPECT_EQ(got[2].id, kMsgQuit);
    // The exit code travels in the unsigned, pointer-sized wparam. Cutting it back to 32 bits
    // gives -1 whether or not the value was sign-extended on the way in.
    EXPECT_EQ(static_cast<int32_t>(got[2].wparam), -1);
    EXPECT_FALSE(SysPeekMessage());
}

// The key message is handed to SysTranslateMessage without being queued, so the queue holds the
// waiting move message and, for a key that has a character here, that character in front of it:
// two messages or one.
TEST(SysMessages, TranslationAddsTheControlCharactersNext) {
    struct Case { uint32_t id; uintptr_t key; bool adds; uint32_t char_id; };
    // The rows that add nothing rule out shortcuts: letter A and the space bar are key presses
    // without a character at this step, and the key release and the mouse move carry wparam 0x0D
    // to show that the message id counts as well as the code.
    const Case table[] = {
        {kMsgKeyDown, 0x0D, true, kMsgChar},   {kMsgKeyDown, 0x08, true, kMsgChar},
        {kMsgKeyDown, 0x09, true, kMsgChar},   {kMsgKeyDown, 0x1B, true, kMsgChar},
        {kMsgSysKeyDown, 0x0D, true, kMsgSysChar},
        {kMsgKeyDown, 0x41, false, 0},         {kMsgKeyUp, 0x0D, false, 0},
        {kMsgKeyDown, 0x20, false, 0},         {kMsgMouseMove, 0x0D, false, 0},
    };
    for (const Case& c : table) {
        SysClearMessages();
        SysPostMessage(Make(kMsgMove));  // already queued: the character must come first
        // The lparam has the layout of a real key message: repeat count 1 in the low 16 bits and
        // 0x1C in the scan code byte above them.
        SysTranslateMessage(Make(c.id, c.key, 0x1C0001));
        const std::vector<Message> got = Drain();
        if (!c.adds) {
            EXPECT_EQ(got.size(), 1u) << "key 0x" << std::hex << c.key;
            continue;
        }
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].id, c.char_id);
        EXPECT_EQ(got[0].wparam, c.key) << "Enter 13, Backspace 8, Tab 9, Escape 27";
        EXPECT_EQ(got[1].id, kMsgMove);
    }
}

intptr_t last_id = 0;
// Returns the sum of its arguments, so one number shows that both arrived and that the result came
// back through the dispatch: 40 + 2 = 42. The id is kept in last_id because the sum does not cover
// it.
intptr_t RecordingProc(uint32_t id, uintptr_t wparam, intptr_t lparam) {
    last_id = id;
    return static_cast<intptr_t>(wparam) + lparam;
}

TEST(SysMessages, DispatchReachesTheWindowProcedure) {
    // With no procedure set, a dispatch must answer 0 instead of calling through a null pointer.
    SysSetWindowProc(nullptr);
    EXPECT_EQ(SysDispatchMessage(Make(kMsgChar, 1, 2)), 0);
    SysSetWindowProc(RecordingProc);
    EXPECT_EQ(SysDispatchMessage(Make(kMsgChar, 40, 2)), 42);
    EXPECT_EQ(last_id, static_cast<intptr_t>(kMsgChar));
    // The procedure stays set for the whole process, so it is taken out again before other tests
    // run.
    SysSetWindowProc(nullptr);
}

// Real SDL events through the pump, on the dummy video driver.
class SysEventTranslation : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before SysVideoInit, because SDL picks its video driver when the video
        // system starts.
        TestSetEnv("SDL_VIDEODRIVER", "dummy", false);
        ASSERT_TRUE(SysVideoInit());
        MainWindowSettings settings;
        settings.title = "events";
        ASSERT_TRUE(SysCreateMainWindow(settings));
        id_ = SDL_GetWindowID(SysMainWindow());
        // Creating the window can itself raise SDL events. The peek first turns them into messages
        // and the clear then drops them; the other way round they would turn up in the test's
        // first Pump.
        SysPeekMessage();
        SysClearMessages();
        SDL_SetModState(KMOD_NONE);
    }
    // The window goes first, so that messages caused by its destruction are cleared too. The
    // modifier state is SDL's own global, and some tests leave Alt set in it.
    void TearDown() override {
        SysDestroyMainWindow();
        SysClearMessages();
        SDL_SetModState(KMOD_NONE);
    }
    // Pushes a made-up key event for the test window. The modifiers travel inside the event:
    // SDL_PushEvent copies it into the queue but does not change what SDL_GetModState reports, so
    // tests that need that state set it themselves.
    void Key(Uint32 type, SDL_Keycode sym, SDL_Scancode code, Uint16 mod, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = id_;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    // The meaning of a and b depends on the event: for a move they are the new x and y. Events
    // that need no data leave them at 0.
    void Window(Uint8 event, Sint32 a = 0, Sint32 b = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id_;
        e.window.event = event;
        e.window.data1 = a;
        e.window.data2 = b;
        SDL_PushEvent(&e);
    }
    // The peek is what turns the pushed SDL events into messages. Its answer can be ignored, since
    // Drain returns an empty list when nothing came.
    std::vector<Message> Pump() {
        SysPeekMessage();
        return Drain();
    }
    // Stamped on the pushed events, because the translation drops window events that carry another
    // window's id.
    Uint32 id_ = 0;
};

TEST_F(SysEventTranslation, KeysBecomeKeyAndSystemKeyMessages) {
    Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_NONE);
    Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_NONE, true);
    Key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A, KMOD_NONE);
    Key(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT);
    Key(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X, KMOD_LALT);
    Key(SDL_KEYUP, SDLK_x, SDL_SCANCODE_X, KMOD_LALT);
    // Alt is already gone from the modifiers of its own release, yet the table expects a system
    // key-up with bit 29 set, which closes the chord its press began.
    Key(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_NONE);
    Key(SDL_KEYDOWN, SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE);
    Key(SDL_KEYDOWN, SDLK_q, SDL_SCANCODE_Q, KMOD_RALT | KMOD_LCTRL);  // AltGr chord
    const std::vector<Message> got = Pump();
    // In high_bits, bit 29 means Alt is held, bit 30 that the key was already down and bit 31 that
    // it is being released. The repeated A has 0x40000000, its release 0xC0000000 and the release
    // of Alt+X 0xE0000000. F10 is a system key even without Alt, so its bits are 0.
    struct Expect { uint32_t id; uintptr_t vk; uint32_t high_bits; };
    const Expect table[] = {
        {kMsgKeyDown, 0x41, 0},
        {kMsgKeyDown, 0x41, 1u << 30},
        {kMsgKeyUp, 0x41, (1u << 30) | (1u << 31)},
        {kMsgSysKeyDown, 0x12, 1u << 29},
        {kMsgSysKeyDown, 0x58, 1u << 29},
        {kMsgSysKeyUp, 0x58, (1u << 29) | (1u << 30) | (1u << 31)},
        {kMsgSysKeyUp, 0x12, (1u << 29) | (1u << 30) | (1u << 31)},
        {kMsgSysKeyDown, 0x79, 0},
        {kMsgKeyDown, 0x51, 0},
    };
    // Stops the test on a wrong count, because the loop uses the index of a message to read the
    // table.
    ASSERT_EQ(got.size(), std::size(table));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].id, table[i].id) << i;
        EXPECT_EQ(got[i].wparam, table[i].vk) << i;
        const uint32_t lparam = static_cast<uint32_t>(got[i].lparam);
        EXPECT_EQ(lparam & 0xE0000000u, table[i].high_bits) << i;
        EXPECT_EQ(lparam & 0xFFFFu, 1u) << "repeat count";
    }
    // The scan code byte, bits 16 to 23, holds SDL's scancode number as it is, not the keyboard's
    // hardware code.
    EXPECT_EQ((static_cast<uint32_t>(got[0].lparam) >> 16) & 0xFFu, static_cast<uint32_t>(SDL_SCANCODE_A));
}

// SDL reports AltGr (the third level of a German or French layout) as right Alt: the
// chord is the platform's Ctrl+Alt, so neither the key nor its character is a system one.
TEST_F(SysEventTranslation, AltGrKeysAndCharactersAreOrdinaryOnes) {
    Key(SDL_KEYDOWN, SDLK_RALT, SDL_SCANCODE_RALT, KMOD_RALT);
    Key(SDL_KEYDOWN, SDLK_q, SDL_SCANCODE_Q, KMOD_RALT);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id_;
    SDL_strlcpy(text.text.text, "@", sizeof text.text.text);
    SDL_PushEvent(&text);
    Key(SDL_KEYUP, SDLK_q, SDL_SCANCODE_Q, KMOD_RALT);
    Key(SDL_KEYUP, SDLK_RALT, SDL_SCANCODE_RALT, KMOD_NONE);
    // A text event has no modifier field, so the translation has to ask SDL's global state. It
    // must be set before Pump, which is when the text is translated.
    SDL_SetModState(KMOD_RALT);  // what SDL's state says while the text arrives
    std::vector<Message> got = Pump();
    struct Expect { uint32_t id; uintptr_t wparam; };
    // The character has to stay between the press and the release of its key. Right Alt arrives
    // under the general Alt code 0x12, but as an ordinary key.
    const Expect table[] = {{kMsgKeyDown, 0x12}, {kMsgKeyDown, 0x51}, {kMsgChar, 0x40},
                            {kMsgKeyUp, 0x51},   {kMsgKeyUp, 0x12}};
    ASSERT_EQ(got.size(), std::size(table));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].id, table[i].id) << i;
        EXPECT_EQ(got[i].wparam, table[i].wparam) << i;
        if (got[i].id != kMsgChar) {
            EXPECT_EQ(static_cast<uint32_t>(got[i].lparam) & (1u << 29), 0u) << "no Alt bit";
        }
    }
    // Exact equality: no other key-state flag may be set beside the AltGr one.
    EXPECT_EQ(got[1].key_state, kKeyStateAltGr);
    // Left Alt with the same key stays the system chord, and Ctrl+Alt is AltGr too.
    Key(SDL_KEYDOWN, SDLK_q, SDL_SCANCODE_Q, KMOD_LALT);
    Key(SDL_KEYDOWN, SDLK_q, SDL_SCANCODE_Q, KMOD_LALT | KMOD_LCTRL);
    Key(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT | KMOD_RALT);
    // SDL's global state still says right Alt here, yet the first of the three must be a system
    // key: key events are judged by their own modifiers. In the third, left Alt goes down while
    // right Alt is held, and right Alt decides.
    got = Pump();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].id, kMsgSysKeyDown);
    EXPECT_EQ(got[1].id, kMsgKeyDown);
    EXPECT_EQ(got[2].id, kMsgKeyDown);
}

// Presses the same key twice, differing in KMOD_NUM alone. Keypad 7 gives 0x24 (Home) without it
// and 0x67 (numeric keypad 7) with it; keypad 5 gives 0x0C (Clear).
TEST_F(SysEventTranslation, KeypadGivesNavigationCodesWithNumLockOff) {
    struct Case { SDL_Keycode key; SDL_Scancode code; int off, on; };
    const Case table[] = {
        {SDLK_KP_7, SDL_SCANCODE_KP_7, 0x24, 0x67}, {SDLK_KP_8, SDL_SCANCODE_KP_8, 0x26, 0x68},
        {SDLK_KP_9, SDL_SCANCODE_KP_9, 0x21, 0x69}, {SDLK_KP_4, SDL_SCANCODE_KP_4, 0x25, 0x64},
        {SDLK_KP_5, SDL_SCANCODE_KP_5, 0x0C, 0x65}, {SDLK_KP_6, SDL_SCANCODE_KP_6, 0x27, 0x66},
        {SDLK_KP_1, SDL_SCANCODE_KP_1, 0x23, 0x61}, {SDLK_KP_2, SDL_SCANCODE_KP_2, 0x28, 0x62},
        {SDLK_KP_3, SDL_SCANCODE_KP_3, 0x22, 0x63}, {SDLK_KP_0, SDL_SCANCODE_KP_0, 0x2D, 0x60},
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0x2E, 0x6E},
        {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0x6B, 0x6B},  // not a navigation key: the same either way
    };
    for (const Case& c : table) {
        Key(SDL_KEYDOWN, c.key, c.code, KMOD_NONE);
        Key(SDL_KEYDOWN, c.key, c.code, KMOD_NUM);
        const std::vector<Message> got = Pump();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].wparam, static_cast<uintptr_t>(c.off)) << SDL_GetKeyName(c.key) << " NumLock off";
        EXPECT_EQ(got[1].wparam, static_cast<uintptr_t>(c.on)) << SDL_GetKeyName(c.key) << " NumLock on";
    }
}

TEST_F(SysEventTranslation, ControlLettersTranslateToControlCharacters) {
    // The expected character is the letter's place in the alphabet, so Ctrl+C gives 0x43 - 0x40 =
    // 3 and Shift makes no difference for Z. A value of -1 means that no character may follow.
    struct Case { SDL_Keycode key; SDL_Scancode code; Uint16 mod; int character; };
    const Case table[] = {
        {SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, 1},
        {SDLK_c, SDL_SCANCODE_C, KMOD_RCTRL, 3},
        {SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL | KMOD_LSHIFT, 26},
        {SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL | KMOD_RALT, -1},  // the AltGr chord: no control character
        {SDLK_c, SDL_SCANCODE_C, KMOD_NONE, -1},               // its character comes as text
        {SDLK_1, SDL_SCANCODE_1, KMOD_LCTRL, -1},
    };
    for (const Case& c : table) {
        Key(SDL_KEYDOWN, c.key, c.code, c.mod);
        std::vector<Message> got = Pump();
        ASSERT_EQ(got.size(), 1u);
        // Pump has emptied the queue, so whatever Drain finds next was added by this call. SDL's
        // global modifier state stays empty in this test: Ctrl is known from the pushed key event
        // alone.
        SysTranslateMessage(got[0]);
        got = Drain();
        if (c.character < 0) {
            EXPECT_TRUE(got.empty()) << SDL_GetKeyName(c.key) << " mod 0x" << std::hex << c.mod;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << SDL_GetKeyName(c.key);
        EXPECT_EQ(got[0].id, kMsgChar);
        EXPECT_EQ(got[0].wparam, static_cast<uintptr_t>(c.character));
    }
}

TEST_F(SysEventTranslation, TextBecomesLatin1Characters) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = id_;
    // The bytes C3 A9 decode to U+00E9 and C2 A7 to U+00A7, which fit in one Latin-1 byte. E2 82
    // AC is U+20AC, above 0xFF, and is left out without a substitute character or an end to the
    // text after it.
    SDL_strlcpy(e.text.text, "a\xC3\xA9\xE2\x82\xAC" "\xC2\xA7", sizeof e.text.text);  // a, e-acute, euro, section
    SDL_PushEvent(&e);
    std::vector<Message> got = Pump();
    ASSERT_EQ(got.size(), 3u) << "the euro sign has no Latin-1 code";
    EXPECT_EQ(got[0].wparam, 0x61u);
    EXPECT_EQ(got[1].wparam, 0xE9u);
    EXPECT_EQ(got[2].wparam, 0xA7u);
    for (const Message& m : got) EXPECT_EQ(m.id, kMsgChar);

    // Left Alt in SDL's state turns the next character into a system one, unlike right Alt in the
    // AltGr test. The event can be changed and pushed again because SDL keeps its own copy.
    SDL_SetModState(KMOD_LALT);
    SDL_strlcpy(e.text.text, "f", sizeof e.text.text);
    SDL_PushEvent(&e);
    got = Pump();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, kMsgSysChar);
}

TEST_F(SysEventTranslation, MouseMessagesPackClientAndScreenPoints) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = id_;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 7;
    e.button.y = 9;
    SDL_PushEvent(&e);
    // SDL_Event is a union, so a fresh one is used for each kind of event: fields left from the
    // button event would be read as parts of the motion event.
    e = SDL_Event{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id_;
    e.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_MMASK;
    e.motion.x = 101;
    e.motion.y = 51;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.windowID = id_;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 3;
    e.button.y = 4;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = id_;
    e.wheel.y = -2;
    e.wheel.mouseX = 10;
    e.wheel.mouseY = 20;
    SDL_PushEvent(&e);
    const std::vector<Message> got = Pump();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].id, kMsgLButtonDown);
    // The button just pressed is already counted in the mask of its own press.
    EXPECT_EQ(got[0].wparam, 0x01u);
    EXPECT_EQ(got[0].lparam, 7 | (9 << 16));
    EXPECT_EQ(got[1].id, kMsgMouseMove);
    // SDL's mask for left and middle is 0x01 | 0x02, while the message uses 0x01 | 0x10, so the
    // bits are mapped and not copied.
    EXPECT_EQ(got[1].wparam, 0x11u) << "MK_LBUTTON | MK_MBUTTON";
    EXPECT_EQ(got[1].lparam, 101 | (51 << 16));
    EXPECT_EQ(got[2].id, kMsgRButtonUp);
    EXPECT_EQ(got[3].id, kMsgMouseWheel);
    // Two notches towards the user at 120 each make -240, stored as 0xFF10 in the upper half of
    // wparam. The cast to 16 bits brings the sign back.
    EXPECT_EQ(static_cast<int16_t>(got[3].wparam >> 16), -240);
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(SysMainWindow(), &wx, &wy);
    // Unlike the other mouse messages, the wheel carries the pointer's place on the screen: window
    // position plus client point. The masks keep a negative coordinate from running into the other
    // half.
    EXPECT_EQ(got[3].lparam, ((wx + 10) & 0xFFFF) | (((wy + 20) & 0xFFFF) << 16)) << "screen coordinates";
}

TEST_F(SysEventTranslation, FocusSizeMoveAndOneClosePerWindowClose) {
    EXPECT_TRUE(SysMainWindowActive()) << "the dummy driver sends no focus: active until lost";
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_MINIMIZED);
    Window(SDL_WINDOWEVENT_MOVED, 30, 40);
    std::vector<Message> got = Pump();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].id, kMsgActivate);
    // The low half of wparam says active or not. The upper half, which on Windows tells whether
    // the window is minimized, is not checked.
    EXPECT_EQ(got[0].wparam & 0xFFFFu, 0u);
    EXPECT_EQ(got[1].id, kMsgSize);
    EXPECT_EQ(got[1].wparam, kSizeMinimized);
    EXPECT_EQ(got[2].id, kMsgMove);
    EXPECT_EQ(got[2].lparam, 30 | (40 << 16));
    // The active flag follows the events as they are pumped, so it is read after Pump, not after
    // the push.
    EXPECT_FALSE(SysMainWindowActive());

    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    got = Pump();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wparam & 0xFFFFu, 1u);
    EXPECT_TRUE(SysMainWindowActive());

    Window(SDL_WINDOWEVENT_CLOSE);
    // SDL follows the close of its last window with a quit event. Both wait in the same pump here
    // and must give a single close message, or the program would be asked to close twice.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    got = Pump();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, kMsgClose);

    // Also shows that the earlier close swallows one quit and not the later ones.
    SDL_PushEvent(&quit);  // a quit alone (a signal) closes too
    got = Pump();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, kMsgClose);
}

TEST_F(SysEventTranslation, EventsOfOtherWindowsAreNotOurs) {
    // Serves as a marker: its activation message proves that the pump ran, so the missing close
    // means the foreign event was dropped and not merely still waiting.
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id_ + 100;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    const std::vector<Message> got = Pump();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, kMsgActivate);
}

// Checks the key table without a window or events. Left and right modifiers share one code, as do
// both Enter keys; keypad digits give their numeric codes, since NumLock is not passed in; an
// unknown key gives 0.
TEST(SysKeys, TableGivesThePlatformCodes) {
    struct Case { SDL_Keycode key; SDL_Scancode code; int vk; };
    const Case table[] = {
        {SDLK_a, SDL_SCANCODE_A, 0x41},           {SDLK_z, SDL_SCANCODE_Z, 0x5A},
        {SDLK_0, SDL_SCANCODE_0, 0x30},           {SDLK_9, SDL_SCANCODE_9, 0x39},
        {SDLK_F1, SDL_SCANCODE_F1, 0x70},         {SDLK_F12, SDL_SCANCODE_F12, 0x7B},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 0x25},     {SDLK_UP, SDL_SCANCODE_UP, 0x26},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0x27},   {SDLK_DOWN, SDL_SCANCODE_DOWN, 0x28},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 0x0D}, {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0x0D},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0x08}, {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0x1B},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 0x10}, {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 0x11},
        {SDLK_LALT, SDL_SCANCODE_LALT, 0x12},     {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 0x14},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0x21}, {SDLK_END, SDL_SCANCODE_END, 0x23},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, 0x60},     {SDLK_KP_9, SDL_SCANCODE_KP_9, 0x69},
        {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 0x6A}, {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 0x6F},
        {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0xBA}, {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 0xDE},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 0xC0}, {SDLK_MAIL, SDL_SCANCODE_MAIL, 0xB4},
        {SDLK_LGUI, SDL_SCANCODE_LGUI, 0x5B},     {SDLK_APPLICATION, SDL_SCANCODE_APPLICATION, 0x5D},
        {SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
        {0xE4, SDL_SCANCODE_APOSTROPHE, 0xDE},    // a-umlaut of a German layout: by position
        {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const Case& c : table)
        EXPECT_EQ(SysVirtualKey(c.key, c.code), c.vk) << SDL_GetKeyName(c.key);
}

}  // namespace

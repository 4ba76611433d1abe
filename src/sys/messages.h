// The main window's message queue: SDL events become window messages shaped as
// the window procedure expects them.
#pragma once
#include <cstdint>

enum : uint32_t {
    kMsgDestroy = 0x0002,
    kMsgMove = 0x0003,
    kMsgSize = 0x0005,
    kMsgActivate = 0x0006,
    kMsgClose = 0x0010,
    kMsgQuit = 0x0012,
    kMsgInput = 0x00FF,
    kMsgKeyDown = 0x0100,
    kMsgKeyUp = 0x0101,
    kMsgChar = 0x0102,
    kMsgSysKeyDown = 0x0104,
    kMsgSysKeyUp = 0x0105,
    kMsgSysChar = 0x0106,
    kMsgMouseMove = 0x0200,
    kMsgLButtonDown = 0x0201,
    kMsgLButtonUp = 0x0202,
    kMsgRButtonDown = 0x0204,
    kMsgRButtonUp = 0x0205,
    kMsgMButtonDown = 0x0207,
    kMsgMButtonUp = 0x0208,
    kMsgMouseWheel = 0x020A,
};

// Size types of kMsgSize.
enum : uint32_t { kSizeRestored = 0, kSizeMinimized = 1, kSizeMaximized = 2 };

// Parameters as the window procedure reads them:
// - key messages: wparam the virtual-key code; lparam bits 0..15 repeat count (1), 16..23
//   the scancode, 29 Alt held, 30 auto-repeat (downs) or set (ups), 31 set for ups.
//   While Alt is held (without Ctrl), and for Alt and F10 themselves, the system variants.
// - character messages: wparam the Latin-1 code.
// - mouse move and buttons: wparam MK_ flags (1 left, 2 right, 4 shift, 8 control, 0x10
//   middle), lparam x | y << 16 in client coordinates.
// - wheel: wparam high word the signed delta (120 per notch), lparam screen coordinates.
// - activate: wparam low word 1 active, 0 inactive; high word 1 when minimised.
// - size: wparam the size type, lparam width | height << 16. Move: lparam x | y << 16.
// - quit: wparam the code given to SysPostQuitMessage.
// Right Alt is AltGr: with it held keys stay ordinary key messages and its characters
// are ordinary character messages, as the platform treats the Ctrl+Alt chord.
struct Message {
    uint32_t id = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
    // Key messages: the modifier keys held when the key was pressed (kKeyState bits), which
    // the translation step reads as the platform's keyboard state follows its queue.
    uint32_t key_state = 0;
};
enum : uint32_t { kKeyStateShift = 1, kKeyStateControl = 2, kKeyStateAlt = 4, kKeyStateAltGr = 8 };

using WindowProc = intptr_t (*)(uint32_t id, uintptr_t wparam, intptr_t lparam);

void SysSetWindowProc(WindowProc proc);
// True when a message is waiting (pulls pending SDL events into the queue first).
bool SysPeekMessage();
// Takes the next message; false when the queue is empty.
bool SysGetMessage(Message& out);
void SysPostMessage(const Message& message);
void SysPostQuitMessage(int32_t code);
// Adds the character message of a key message, as the platform's translation step does:
// Enter, Backspace, Tab and Escape give 13, 8, 9 and 27; Ctrl+letter the control
// character 1..26.
void SysTranslateMessage(const Message& message);
// Hands the message to the window procedure.
intptr_t SysDispatchMessage(const Message& message);
// Drops every queued message (tests).
void SysClearMessages();

// Script events to window messages: key downs and ups (system keys while Alt is held
// without Control, repeat bits for keys already down), characters, pointer moves,
// buttons with their MK_ flags and the wheel with screen coordinates; the scripted
// game controllers through the OS layer's virtual pads, whose events the next message
// pump delivers as a real pad's.
#include "runner/input_inject.h"

#include "base/log.h"
#include "input/window_proc.h"
#include "sys/messages.h"
#include "sys/virtual_pad.h"

// Replays the events through one forward cursor: PostUpTo hands each due event to Post, which
// turns keys, characters, pointer and wheel events into posted messages and pad events into calls
// on the virtual pads. Held keys, held buttons and the last pointer position are remembered
// between events, because the flags and coordinates of a later message depend on what earlier
// events left behind. Events must therefore arrive in script order.
static_assert(kScriptPads == kVirtualPads, "every pad a script names is a virtual pad");

namespace {

constexpr int32_t kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12, kVkF10 = 0x79;
constexpr uintptr_t kMkLButton = 0x01, kMkRButton = 0x02, kMkShift = 0x04, kMkControl = 0x08, kMkMButton = 0x10;
constexpr uint32_t kKeyAltDown = 1u << 29, kKeyWasDown = 1u << 30, kKeyReleased = 1u << 31;

// Each value is cut to 16 bits, so a negative coordinate travels as two's complement: Pack(-1, 2)
// gives 0x0002FFFF.
intptr_t Pack(int32_t low, int32_t high) {
    const uint32_t packed = (static_cast<uint32_t>(low) & 0xFFFFu) | ((static_cast<uint32_t>(high) & 0xFFFFu) << 16);
    return static_cast<intptr_t>(packed);
}

void PostMessage(uint32_t id, uintptr_t wparam, intptr_t lparam) {
    Message m;
    m.id = id;
    m.wparam = wparam;
    m.lparam = lparam;
    SysPostMessage(m);
}

uintptr_t ButtonBit(int32_t button) {
    switch (button) {
    case kButtonLeft: return kMkLButton;
    case kButtonRight: return kMkRButton;
    default: return kMkMButton;
    }
}

uint32_t ButtonMessage(int32_t button, bool down) {
    switch (button) {
    case kButtonLeft: return down ? kMsgLButtonDown : kMsgLButtonUp;
    case kButtonRight: return down ? kMsgRButtonDown : kMsgRButtonUp;
    default: return down ? kMsgMButtonDown : kMsgMButtonUp;
    }
}

}  // namespace

// Modifiers come from the keys the script holds, not from a keyboard: left button with Shift gives
// 0x01 | 0x04 = 0x05.
uintptr_t InputInjector::MouseFlags() const {
    uintptr_t flags = buttons_;
    if (keys_down_[kVkShift]) flags |= kMkShift;
    if (keys_down_[kVkControl]) flags |= kMkControl;
    return flags;
}

void InputInjector::PostKey(int32_t vk, bool down) {
    // Alt pressed, then vk 0x73 pressed: both go out as system key downs with lparam 0x20000001.
    // With Control held as well, the second is a plain key down with lparam 1.
    const bool alt = keys_down_[kVkMenu] && !keys_down_[kVkControl];
    const bool system = vk == kVkMenu || vk == kVkF10 || alt;
    uint32_t lparam = 1u;
    if (alt || vk == kVkMenu) lparam |= kKeyAltDown;
    if (down) {
        // Tested before the key is marked down, so a first press carries no repeat bit.
        if (keys_down_[vk]) lparam |= kKeyWasDown;
        keys_down_[vk] = true;
        PostMessage(system ? kMsgSysKeyDown : kMsgKeyDown, static_cast<uintptr_t>(vk), static_cast<intptr_t>(lparam));
    } else {
        lparam |= kKeyWasDown | kKeyReleased;
        keys_down_[vk] = false;
        PostMessage(system ? kMsgSysKeyUp : kMsgKeyUp, static_cast<uintptr_t>(vk), static_cast<intptr_t>(lparam));
    }
}

// Scripted positions are game pixels: posted where the window shows them.
void InputInjector::PostPointer(uint32_t id, int32_t x, int32_t y) {
    // The window's origin is taken off after the conversion, which turns screen coordinates into
    // client ones.
    double sx = 0, sy = 0;
    GameToScreen(x, y, sx, sy);
    PostMessage(id, MouseFlags(),
                Pack(static_cast<int32_t>(sx) - main_window.origin_x, static_cast<int32_t>(sy) - main_window.origin_y));
}

void InputInjector::Post(const ScriptEvent& e) {
    // An event at another point moves the pointer there first, as a real pointer would.
    if (e.has_point && e.action != ScriptAction::Move && (!pointer_known_ || e.x != pointer_x_ || e.y != pointer_y_)) {
        // The copy's action is Move, so the nested call skips this branch. Its flags do not yet
        // show a button that this event is about to press.
        ScriptEvent move = e;
        move.action = ScriptAction::Move;
        Post(move);
    }
    switch (e.action) {
    // The mask keeps the code a valid index into keys_down_.
    case ScriptAction::KeyDown: PostKey(e.code & 0xFF, true); break;
    case ScriptAction::KeyUp: PostKey(e.code & 0xFF, false); break;
    case ScriptAction::Char: {
        // The same test as in PostKey: Alt with Control, which is how AltGr types, still gives an
        // ordinary character.
        const bool alt = keys_down_[kVkMenu] && !keys_down_[kVkControl];
        PostMessage(alt ? kMsgSysChar : kMsgChar, static_cast<uintptr_t>(e.code & 0xFF), 1);
        break;
    }
    case ScriptAction::Move:
        pointer_x_ = e.x;
        pointer_y_ = e.y;
        pointer_known_ = true;
        PostPointer(kMsgMouseMove, e.x, e.y);
        break;
    case ScriptAction::ButtonDown:
    case ScriptAction::ButtonUp: {
        const bool down = e.action == ScriptAction::ButtonDown;
        // Updated before posting, so a down message's flags include its own button and an up
        // message's do not.
        if (down) buttons_ |= static_cast<uint32_t>(ButtonBit(e.code));
        else buttons_ &= ~static_cast<uint32_t>(ButtonBit(e.code));
        PostPointer(ButtonMessage(e.code, down), pointer_x_, pointer_y_);
        break;
    }
    case ScriptAction::Wheel: {
        // One notch is 120. The parser's limit of 273 notches gives 32760, which still fits the
        // signed 16-bit half; 274 would not.
        const int32_t delta = e.code * 120;
        const uintptr_t wparam = (static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16) | MouseFlags();
        // The wheel message carries screen coordinates.
        double sx = 0, sy = 0;
        GameToScreen(pointer_x_, pointer_y_, sx, sy);
        PostMessage(kMsgMouseWheel, wparam, Pack(static_cast<int32_t>(sx), static_cast<int32_t>(sy)));
        break;
    }
    case ScriptAction::PadConnect:
        if (SysVirtualPadAttached(e.pad))
            Log("WARNING: quola-run: input script line %d: scripted pad %d is plugged in already; the pad_connect "
                "does nothing\n", e.line, e.pad);
        else if (!SysVirtualPadAttach(e.pad))
            Log("WARNING: quola-run: input script line %d: scripted pad %d was not plugged in: %s\n", e.line, e.pad,
                SysVirtualPadError());
        break;
    case ScriptAction::PadDisconnect:
        if (!SysVirtualPadAttached(e.pad))
            Log("WARNING: quola-run: input script line %d: scripted pad %d is not plugged in; the pad_disconnect "
                "does nothing\n", e.line, e.pad);
        SysVirtualPadDetach(e.pad);
        break;
    case ScriptAction::PadButtonDown:
    case ScriptAction::PadButtonUp:
    case ScriptAction::PadAxis: {
        const bool done = e.action == ScriptAction::PadAxis
                              ? SysVirtualPadAxis(e.pad, e.code, static_cast<int16_t>(e.x))
                              : SysVirtualPadButton(e.pad, e.code, e.action == ScriptAction::PadButtonDown);
        // The event is dropped with a warning and the run goes on.
        if (!done) Log("WARNING: quola-run: input script line %d: scripted pad %d is not plugged in\n", e.line, e.pad);
        break;
    }
    }
}

// Stops at the first later event, so the list must be sorted by frame. With events at 3, 3 and 5,
// PostUpTo(4) posts two, and calling it again posts nothing.
void InputInjector::PostUpTo(int64_t frame) {
    while (next_ < events_.size() && events_[next_].frame <= frame) Post(events_[next_++]);
}

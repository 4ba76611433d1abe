// The main window's procedure.
// SCAFFOLD until the window and input land: keys, characters, the system pointer,
// activation and closing are handled; the console keys, Alt+Enter and the full
// pointer scaling are not.
#include "platform/window_proc.h"

#include "core/host.h"
#include "platform/input.h"
#include "sys/messages.h"
#include "sys/window.h"

namespace {

// Serves both the key and the character messages; the value-initialised event leaves the pointer
// fields at zero.
void SendKeyEvent(int32_t type, int32_t key) {
    ProgEvent e{};
    e.type = type;
    e.param = key;
    SendProgEvent(e);
}

void SendPointerEvent(int32_t type, int32_t x, int32_t y, int32_t code) {
    ProgEvent e{};
    e.type = type;
    e.param = 255;
    e.x = x;
    e.y = y;
    e.code = code;
    SendProgEvent(e);
}

// Stores the button state before sending the event. The position goes out only in the event; the
// pointer entries of the tables change on a move alone.
void Button(int32_t code, bool down, intptr_t lparam) {
    // Each half of lparam is a signed 16-bit coordinate: 0xFFFF becomes -1, not 65535, for a
    // pointer left of or above the window's origin.
    int32_t x = static_cast<int16_t>(lparam & 0xFFFF);
    int32_t y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
    // 3 sets bits 0 and 1. ReadKey clears bit 0, so the first read gives 3 and later ones 2 until
    // the release stores 0.
    input_state[code] = down ? 3 : 0;
    SendPointerEvent(down ? QUO_EV_BUTTON_DOWN : QUO_EV_BUTTON_UP, x, y, code);
}

}  // namespace

intptr_t MainWindowProc(uint32_t id, uintptr_t wparam, intptr_t lparam) {
    switch (id) {
    case kMsgDestroy:
        if (host.running) SysPostQuitMessage(0);
        return 0;
    case kMsgClose:
        SysDestroyMainWindow();
        return 0;
    case kMsgActivate: {
        // Only the low word tells the activation; the high word is the minimised flag, so
        // 0x00010000 counts as inactive.
        uint8_t active = (wparam & 0xFFFF) != 0 ? 1 : 0;
        host.window_active = active;
        if (host.prog && host.prog->params.pause_when_inactive) mixer->MIXR_SetActive(active);
        ProgEvent e{};
        e.type = QUO_EV_ACTIVATE;
        e.param = active;
        SendProgEvent(e);
        return 0;
    }
    case kMsgSize:
        host.window_shown = wparam == kSizeMinimized ? 0 : 1;
        return 0;
    case kMsgKeyDown:
    case kMsgSysKeyDown: {
        // The mask keeps the table index within 0 to 255.
        int32_t key = static_cast<int32_t>(wparam & 0xFF);
        // A held key repeats this message, which sets bit 0 again after ReadKey cleared it and
        // sends another event.
        input_state[key] = 3;
        SendKeyEvent(QUO_EV_KEY_DOWN, key);
        return 0;
    }
    case kMsgKeyUp:
    case kMsgSysKeyUp: {
        int32_t key = static_cast<int32_t>(wparam & 0xFF);
        input_state[key] = 0;
        SendKeyEvent(QUO_EV_KEY_UP, key);
        return 0;
    }
    case kMsgChar:
        SendKeyEvent(QUO_EV_CHAR, static_cast<int32_t>(wparam & 0xFF));
        return 0;
    case kMsgMouseMove: {
        int32_t x = static_cast<int16_t>(lparam & 0xFFFF);
        int32_t y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
        // Both tables are filled before the event goes out, so its handler finds the new position
        // in them.
        input_state[QUO_IN_POINTER_X] = x;
        input_state[QUO_IN_POINTER_Y] = y;
        input_value[QUO_IN_POINTER_X] = static_cast<float>(x);
        input_value[QUO_IN_POINTER_Y] = static_cast<float>(y);
        SendPointerEvent(QUO_EV_POINTER_MOVE, x, y, 0);
        return 0;
    }
    case kMsgLButtonDown: Button(QUO_IN_LBUTTON, true, lparam); return 0;
    case kMsgLButtonUp: Button(QUO_IN_LBUTTON, false, lparam); return 0;
    case kMsgRButtonDown: Button(QUO_IN_RBUTTON, true, lparam); return 0;
    case kMsgRButtonUp: Button(QUO_IN_RBUTTON, false, lparam); return 0;
    case kMsgMButtonDown: Button(QUO_IN_MBUTTON, true, lparam); return 0;
    case kMsgMButtonUp: Button(QUO_IN_MBUTTON, false, lparam); return 0;
    default:
        return 0;
    }
}

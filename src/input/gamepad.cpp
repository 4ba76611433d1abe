// Gamepads for the module: the table reads the OS layer's slots (sticks through a
// radial dead zone, triggers as 0 .. 1), and gamepad messages become ProgEvents.
#include "input/gamepad.h"

#include <algorithm>
#include <cmath>

#include "base/host.h"
#include "base/log.h"
#include "sys/gamepad.h"
#include "sys/messages.h"

namespace {

constexpr float kDefaultDeadZone = 0.15f;
// Staying below 1 keeps the divisor 1 - dead_zone in ApplyStickDeadZone at about 0.05 or more.
constexpr float kMaxDeadZone = 0.95f;

// The lparam of a connect message queued again for a new module (AnnounceGamepadsAgain).
constexpr intptr_t kConnectAgain = 1;

struct GamepadModuleState {
    bool start_tried = false;
    float dead_zone = kDefaultDeadZone;
    // Set when GamepadMessage passes a connect on, cleared by a disconnect and by
    // AnnounceGamepadsAgain.
    bool told_connected[kGamepadSlots] = {};  // the module has had the slot's connect event
};
GamepadModuleState pad_state;

// The int16_t range is lopsided, so each sign has its own divisor: -32768 gives exactly -1 and
// 32767 exactly 1.
float Normalised(int16_t raw) { return raw < 0 ? raw / 32768.0f : raw / 32767.0f; }

int32_t GetGamepadCount() {
    int32_t n = 0;
    for (int i = 0; i < kGamepadSlots; ++i) n += SysGamepadConnected(i) ? 1 : 0;
    return n;
}

uint8_t IsGamepadConnected(int32_t slot) { return SysGamepadConnected(slot) ? 1 : 0; }
const char* GetGamepadName(int32_t slot) { return SysGamepadName(slot); }
uint8_t GetGamepadButton(int32_t slot, int32_t button) { return SysGamepadButton(slot, button) ? 1 : 0; }

float GetGamepadAxis(int32_t slot, int32_t axis) {
    if (!SysGamepadConnected(slot) || axis < 0 || axis >= QUO_PAD_AXIS_COUNT) return 0.0f;
    if (axis == QUO_PAD_TRIGGER_LEFT || axis == QUO_PAD_TRIGGER_RIGHT)
        return std::clamp(Normalised(SysGamepadAxis(slot, axis)), 0.0f, 1.0f);
    // A stick's axes are numbered in pairs from an even x: axis 3 gives first = 2, reads 2 and 3,
    // and returns y. Both are read even for one answer because the dead zone depends on the
    // stick's combined length.
    const int first = axis - axis % 2;  // the stick's x axis
    float x = 0.0f, y = 0.0f;
    ApplyStickDeadZone(SysGamepadAxis(slot, first), SysGamepadAxis(slot, first + 1), pad_state.dead_zone, x, y);
    return axis % 2 == 0 ? x : y;
}

void SetGamepadDeadZone(float dead_zone) {
    if (!(dead_zone >= 0.0f)) dead_zone = 0.0f;  // NaN too
    pad_state.dead_zone = std::min(dead_zone, kMaxDeadZone);
}

uint8_t RumbleGamepad(int32_t slot, float low, float high, int32_t milliseconds) {
    // Limits the strength to 0 .. 1 before the cast, since a float outside uint16_t's range has no
    // defined conversion. NaN and negatives stop the motor; 0.5 becomes 32767.
    const auto motor = [](float v) {
        if (!(v >= 0.0f)) return static_cast<uint16_t>(0);
        return static_cast<uint16_t>(std::min(v, 1.0f) * 65535.0f);
    };
    const uint32_t ms = milliseconds > 0 ? static_cast<uint32_t>(milliseconds) : 0;
    return SysGamepadRumble(slot, motor(low), motor(high), ms) ? 1 : 0;
}

// Filled by position, so the order must match the fields of GamepadInterface.
GamepadInterface gamepad_interface = {
    QUOLA_GAMEPAD_VERSION, GetGamepadCount, IsGamepadConnected, GetGamepadName, GetGamepadButton,
    GetGamepadAxis, SetGamepadDeadZone, RumbleGamepad,
};

}  // namespace

// Rescales the length so that output starts at 0 on the dead zone's edge instead of jumping: with
// 0.15, a length of 0.575 becomes 0.425 / 0.85 = 0.5. The direction is kept.
void ApplyStickDeadZone(int16_t raw_x, int16_t raw_y, float dead_zone, float& x, float& y) {
    const float nx = Normalised(raw_x), ny = Normalised(raw_y);
    const float length = std::sqrt(nx * nx + ny * ny);
    if (length <= dead_zone || length == 0.0f) {
        x = y = 0.0f;
        return;
    }
    // Corners of a square stick reach a length above 1: clamp to the unit circle.
    const float scaled = std::min((length - dead_zone) / (1.0f - dead_zone), 1.0f);
    x = nx / length * scaled;
    y = ny / length * scaled;
}

GamepadInterface* GetGamepadInterface() {
    // The start is tried once, even if it fails; the table is returned either way.
    if (!pad_state.start_tried) {
        pad_state.start_tried = true;
        if (SysGamepadStart()) Log("> gamepads: controller support started\n");
        else Log("WARNING: gamepads: controller support did not start: %s\n", SysGamepadError());
    }
    return &gamepad_interface;
}

// The low byte of wparam is the kind and the next byte the slot: 0x0201 is kind 1, slot 2. The
// kind indexes kTypes, so the two orders must agree, and both values are checked before use.
void GamepadMessage(uintptr_t wparam, intptr_t lparam) {
    static const int32_t kTypes[] = {QUO_EV_GAMEPAD_CONNECTED, QUO_EV_GAMEPAD_DISCONNECTED,
                                     QUO_EV_GAMEPAD_BUTTON_DOWN, QUO_EV_GAMEPAD_BUTTON_UP};
    const uint32_t kind = static_cast<uint32_t>(wparam & 0xFF);
    if (kind > kGamepadButtonUp) return;
    const int slot = static_cast<int>((wparam >> 8) & 0xFF);
    if (slot >= kGamepadSlots) return;
    ProgEvent e{};
    e.type = kTypes[kind];
    e.param = slot;
    if (kind == kGamepadConnected) {
        const bool again = lparam == kConnectAgain;
        // A connect queued before the new module took over has told it already.
        if (again && pad_state.told_connected[slot]) return;
        pad_state.told_connected[slot] = true;
        Log("> gamepad %d connected: %s%s\n", slot, SysGamepadName(slot), again ? " (again, for the new module)" : "");
    } else {
        // Connects leave code at 0, so the kConnectAgain marker never reaches the module.
        e.code = static_cast<int32_t>(lparam);
    }
    if (kind == kGamepadDisconnected) {
        pad_state.told_connected[slot] = false;
        Log("> gamepad %d disconnected\n", slot);
    }
    SendProgEvent(e);
}

int AnnounceGamepadsAgain() {
    if (!SysGamepadStarted()) return 0;
    int queued = 0;
    for (int slot = 0; slot < kGamepadSlots; ++slot) {
        // Cleared before the connection test, so empty slots are forgotten too. A connect still
        // waiting in the queue sets the flag again when handled, and GamepadMessage then drops the
        // repeat queued here.
        pad_state.told_connected[slot] = false;
        if (!SysGamepadConnected(slot)) continue;
        Message m;
        m.id = kMsgGamepad;
        m.wparam = kGamepadConnected | (static_cast<uintptr_t>(slot) << 8);
        m.lparam = kConnectAgain;
        SysPostMessage(m);
        ++queued;
    }
    return queued;
}

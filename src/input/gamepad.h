// The "Gamepad" interface over the OS layer's controllers, and the window procedure's
// handling of gamepad messages (events to the module).
#pragma once
#include <cstdint>

#include "quola/gamepad.h"

// The table; the first call starts controller support (logged).
GamepadInterface* GetGamepadInterface();
// A gamepad message of the queue: the module's Event gets the matching event.
void GamepadMessage(uintptr_t wparam, intptr_t lparam);
// A stick's two raw values (-32768 .. 32767) after the radial dead zone: 0 inside it,
// then scaled so that full tilt reaches 1 along the same direction.
void ApplyStickDeadZone(int16_t raw_x, int16_t raw_y, float dead_zone, float& x, float& y);

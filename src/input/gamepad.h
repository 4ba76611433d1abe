// The "Gamepad" interface over the OS layer's controllers, and the window procedure's
// handling of gamepad messages (events to the module).
#pragma once
#include <cstdint>

#include "quola/gamepad.h"

// The table; the first call starts controller support (logged).
GamepadInterface* GetGamepadInterface();
// A gamepad message of the queue: the module's Event gets the matching event.
void GamepadMessage(uintptr_t wparam, intptr_t lparam);
// For a module that takes over from another (hot reload): when controller support runs,
// the pads connected now are queued as connect events again, to arrive at the next
// message pump as at a first request (a pad whose connect is still queued gets one).
// Returns the pads queued.
int AnnounceGamepadsAgain();
// A stick's two raw values (-32768 .. 32767) after the radial dead zone: 0 inside it,
// then scaled so that full tilt reaches 1 along the same direction.
void ApplyStickDeadZone(int16_t raw_x, int16_t raw_y, float dead_zone, float& x, float& y);

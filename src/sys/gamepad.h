// Game controllers on SDL's game-controller layer: slots that a pad keeps while it is
// connected, its buttons and axes, rumble, and the window messages that carry connects,
// disconnects and button changes into the queue in order with the other input.
#pragma once
#include <cstdint>

union SDL_Event;

inline constexpr int kGamepadSlots = 8;
inline constexpr int kGamepadButtons = 15;  // SDL's game-controller buttons A .. d-pad right
inline constexpr int kGamepadAxes = 6;      // left x, y, right x, y, left and right trigger

// The message of a gamepad change (messages.h's range of our own).
inline constexpr uint32_t kMsgGamepad = 0x8001;
// wparam: kind | slot << 8; lparam: the button for button kinds.
enum : uint32_t { kGamepadConnected = 0, kGamepadDisconnected = 1, kGamepadButtonDown = 2, kGamepadButtonUp = 3 };

// Starts controller support (SDL's game-controller subsystem); the pads present come in
// as connect messages. False (with the reason in SysGamepadError) when it cannot start.
bool SysGamepadStart();
// Closes every pad and stops the subsystem.
void SysGamepadStop();
bool SysGamepadStarted();
const char* SysGamepadError();
// Called by the message pump for every SDL event; true when it was a gamepad event.
bool SysGamepadTranslate(const SDL_Event& event);

bool SysGamepadConnected(int slot);
const char* SysGamepadName(int slot);  // "" for an empty slot
bool SysGamepadButton(int slot, int button);
int16_t SysGamepadAxis(int slot, int axis);  // -32768 .. 32767, triggers 0 .. 32767
bool SysGamepadRumble(int slot, uint16_t low, uint16_t high, uint32_t milliseconds);

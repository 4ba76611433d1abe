// Scripted game controllers for headless runs (quola-run's input scripts): SDL virtual
// joysticks with the full game-controller layout, so the engine's gamepad layer sees
// each exactly as a plugged-in pad, connect and button events included. Pads are
// numbered 0 .. kVirtualPads - 1 by the script; the slot each takes is the engine's.
#pragma once
#include <cstdint>

inline constexpr int kVirtualPads = 8;

// Plugs pad in (again after a detach); false with the reason in SysVirtualPadError.
bool SysVirtualPadAttach(int pad);
// Unplugs it; nothing happens when it is not plugged in.
void SysVirtualPadDetach(int pad);
bool SysVirtualPadAttached(int pad);
// A button (the engine's order, A .. d-pad right) or an axis (left x, y, right x, y,
// left and right trigger; -32768 .. 32767) of a plugged-in pad; false when it is not.
bool SysVirtualPadButton(int pad, int button, bool down);
bool SysVirtualPadAxis(int pad, int axis, int16_t value);
const char* SysVirtualPadError();

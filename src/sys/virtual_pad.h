// One scripted game controller for headless runs (quola-run's input scripts): an SDL
// virtual joystick with the full game-controller layout, so the engine's gamepad layer
// sees it exactly as a plugged-in pad, connect and button events included.
#pragma once
#include <cstdint>

// Plugs the pad in (again after a detach); false with the reason in SysVirtualPadError.
bool SysVirtualPadAttach();
// Unplugs it; nothing happens when it is not plugged in.
void SysVirtualPadDetach();
bool SysVirtualPadAttached();
// A button (the engine's order, A .. d-pad right) or an axis (left x, y, right x, y,
// left and right trigger; -32768 .. 32767) of the plugged-in pad; false when none is.
bool SysVirtualPadButton(int button, bool down);
bool SysVirtualPadAxis(int axis, int16_t value);
const char* SysVirtualPadError();

// The scripted pad: a virtual joystick typed as a game controller with every button
// and axis, held open here so its state can be set. Its input must reach the game
// without a focused window (headless runs have none), so background joystick events
// are allowed while it exists.
#include "sys/virtual_pad.h"

#include <SDL.h>

#include <string>

#include "sys/gamepad.h"

namespace {

struct VirtualPadState {
    SDL_Joystick* joystick = nullptr;
    bool subsystem = false;
    std::string error;
};
VirtualPadState pad;

}  // namespace

bool SysVirtualPadAttach() {
    if (pad.joystick) return true;
    if (!pad.subsystem) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
            pad.error = SDL_GetError();
            return false;
        }
        pad.subsystem = true;
    }
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Scripted Pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        pad.error = SDL_GetError();
        return false;
    }
    pad.joystick = SDL_JoystickOpen(index);
    if (!pad.joystick) {
        pad.error = SDL_GetError();
        SDL_JoystickDetachVirtual(index);
        return false;
    }
    return true;
}

void SysVirtualPadDetach() {
    if (!pad.joystick) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad.joystick);
    SDL_JoystickClose(pad.joystick);
    pad.joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
}

bool SysVirtualPadAttached() { return pad.joystick != nullptr; }

bool SysVirtualPadButton(int button, bool down) {
    if (!pad.joystick || button < 0 || button >= kGamepadButtons) return false;
    return SDL_JoystickSetVirtualButton(pad.joystick, button, down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool SysVirtualPadAxis(int axis, int16_t value) {
    if (!pad.joystick || axis < 0 || axis >= kGamepadAxes) return false;
    return SDL_JoystickSetVirtualAxis(pad.joystick, axis, value) == 0;
}

const char* SysVirtualPadError() { return pad.error.c_str(); }

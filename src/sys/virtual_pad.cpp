// The scripted pads: virtual joysticks typed as game controllers with every button and
// axis, held open here so their state can be set. Pad 0 is "Scripted Pad", pad N
// "Scripted Pad N". Their input must reach the game without a focused window (headless
// runs have none), so background joystick events are allowed while one exists.
#include "sys/virtual_pad.h"

#include <SDL.h>

#include <string>

#include "sys/gamepad.h"

namespace {

struct VirtualPadState {
    SDL_Joystick* joysticks[kVirtualPads] = {};
    bool subsystem = false;
    std::string error;
};
VirtualPadState pads;

SDL_Joystick* Joystick(int pad) { return pad >= 0 && pad < kVirtualPads ? pads.joysticks[pad] : nullptr; }

}  // namespace

bool SysVirtualPadAttach(int pad) {
    if (pad < 0 || pad >= kVirtualPads) {
        pads.error = "no scripted pad " + std::to_string(pad) + " (0 to " + std::to_string(kVirtualPads - 1) + ")";
        return false;
    }
    if (pads.joysticks[pad]) return true;
    if (!pads.subsystem) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
            pads.error = SDL_GetError();
            return false;
        }
        pads.subsystem = true;
    }
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const std::string name = pad == 0 ? "Scripted Pad" : "Scripted Pad " + std::to_string(pad);
    desc.name = name.c_str();
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        pads.error = SDL_GetError();
        return false;
    }
    pads.joysticks[pad] = SDL_JoystickOpen(index);
    if (!pads.joysticks[pad]) {
        pads.error = SDL_GetError();
        SDL_JoystickDetachVirtual(index);
        return false;
    }
    return true;
}

void SysVirtualPadDetach(int pad) {
    SDL_Joystick* joystick = Joystick(pad);
    if (!joystick) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    pads.joysticks[pad] = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
}

bool SysVirtualPadAttached(int pad) { return Joystick(pad) != nullptr; }

bool SysVirtualPadButton(int pad, int button, bool down) {
    SDL_Joystick* joystick = Joystick(pad);
    if (!joystick || button < 0 || button >= kGamepadButtons) return false;
    return SDL_JoystickSetVirtualButton(joystick, button, down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool SysVirtualPadAxis(int pad, int axis, int16_t value) {
    SDL_Joystick* joystick = Joystick(pad);
    if (!joystick || axis < 0 || axis >= kGamepadAxes) return false;
    return SDL_JoystickSetVirtualAxis(joystick, axis, value) == 0;
}

const char* SysVirtualPadError() { return pads.error.c_str(); }

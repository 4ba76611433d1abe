// SDL game controllers behind slots. A device added is opened and takes the lowest
// free slot; its instance id finds the slot for later events; a removed one frees it.
// Button states are kept from the events (not polled), so what the module reads agrees
// with the events it was sent.
#include "sys/gamepad.h"

#include <SDL.h>

#include <string>

#include "sys/messages.h"

namespace {

struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID instance = -1;
    std::string name;
    bool buttons[kGamepadButtons] = {};
};

struct GamepadState {
    bool started = false;
    std::string error;
    Pad pads[kGamepadSlots];
};
GamepadState gamepads;

int SlotOf(SDL_JoystickID instance) {
    for (int i = 0; i < kGamepadSlots; ++i)
        if (gamepads.pads[i].controller && gamepads.pads[i].instance == instance) return i;
    return -1;
}

void PostPad(uint32_t kind, int slot, int button = 0) {
    Message m;
    m.id = kMsgGamepad;
    m.wparam = kind | (static_cast<uintptr_t>(slot) << 8);
    m.lparam = button;
    SysPostMessage(m);
}

void Added(int device_index) {
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (!controller) return;
    const SDL_JoystickID instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (SlotOf(instance) >= 0) {  // already ours (an added event after the open at start)
        SDL_GameControllerClose(controller);
        return;
    }
    for (int slot = 0; slot < kGamepadSlots; ++slot) {
        Pad& p = gamepads.pads[slot];
        if (p.controller) continue;
        p = Pad{};
        p.controller = controller;
        p.instance = instance;
        const char* name = SDL_GameControllerName(controller);
        p.name = name ? name : "";
        PostPad(kGamepadConnected, slot);
        return;
    }
    SDL_GameControllerClose(controller);  // every slot taken: the pad is not used
}

void Removed(SDL_JoystickID instance) {
    const int slot = SlotOf(instance);
    if (slot < 0) return;
    Pad& p = gamepads.pads[slot];
    // Buttons still held come up first, so a game never keeps a button held.
    for (int b = 0; b < kGamepadButtons; ++b)
        if (p.buttons[b]) PostPad(kGamepadButtonUp, slot, b);
    SDL_GameControllerClose(p.controller);
    p = Pad{};
    PostPad(kGamepadDisconnected, slot);
}

void Button(SDL_JoystickID instance, int button, bool down) {
    const int slot = SlotOf(instance);
    if (slot < 0 || button < 0 || button >= kGamepadButtons) return;
    bool& held = gamepads.pads[slot].buttons[button];
    if (held == down) return;
    held = down;
    PostPad(down ? kGamepadButtonDown : kGamepadButtonUp, slot, button);
}

const Pad* PadAt(int slot) {
    if (slot < 0 || slot >= kGamepadSlots || !gamepads.pads[slot].controller) return nullptr;
    return &gamepads.pads[slot];
}

}  // namespace

bool SysGamepadStart() {
    if (gamepads.started) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        gamepads.error = SDL_GetError();
        return false;
    }
    gamepads.started = true;
    // The pads present now; SDL also reports them as added, which finds them taken.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i)) Added(i);
    return true;
}

void SysGamepadStop() {
    if (!gamepads.started) return;
    for (Pad& p : gamepads.pads) {
        if (p.controller) SDL_GameControllerClose(p.controller);
        p = Pad{};
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    gamepads.started = false;
}

bool SysGamepadStarted() { return gamepads.started; }
const char* SysGamepadError() { return gamepads.error.c_str(); }

bool SysGamepadTranslate(const SDL_Event& e) {
    if (!gamepads.started) return false;
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: Added(e.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED: Removed(e.cdevice.which); return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        Button(e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    case SDL_CONTROLLERAXISMOTION: return true;  // axes are read when asked
    default: return false;
    }
}

bool SysGamepadConnected(int slot) { return PadAt(slot) != nullptr; }

const char* SysGamepadName(int slot) {
    const Pad* p = PadAt(slot);
    return p ? p->name.c_str() : "";
}

bool SysGamepadButton(int slot, int button) {
    const Pad* p = PadAt(slot);
    return p && button >= 0 && button < kGamepadButtons && p->buttons[button];
}

int16_t SysGamepadAxis(int slot, int axis) {
    const Pad* p = PadAt(slot);
    if (!p || axis < 0 || axis >= kGamepadAxes) return 0;
    return SDL_GameControllerGetAxis(p->controller, static_cast<SDL_GameControllerAxis>(axis));
}

bool SysGamepadRumble(int slot, uint16_t low, uint16_t high, uint32_t milliseconds) {
    const Pad* p = PadAt(slot);
    return p && SDL_GameControllerRumble(p->controller, low, high, milliseconds) == 0;
}

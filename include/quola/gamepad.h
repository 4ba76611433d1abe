/* Gamepad: game controllers with the usual layout (A/B/X/Y, shoulders, triggers, two
   sticks, d-pad, back/guide/start), from SDL's game-controller mappings.
   Obtain the table with GetInterface("Gamepad", "GetInterface"); the first request
   starts controller support. A pad keeps its slot (0 .. QUO_GAMEPAD_SLOTS - 1) while it
   is connected; a new pad takes the lowest free slot. Connects (also of the pads present
   at the first request, and of those connected at a hot reload, to the new build),
   disconnects and button changes arrive at the module's Event callback as the event
   types below, in order with the other input. Every operation runs on the main
   thread; reads reflect the events delivered so far. */
#ifndef QUOLA_GAMEPAD_H
#define QUOLA_GAMEPAD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUOLA_GAMEPAD_VERSION 1
#define QUO_GAMEPAD_SLOTS 8

/* ProgEvent types of gamepads (numbers the engine's own events never use).
   param: the slot; code: the button (QUO_PAD_*) of button events. */
enum {
    QUO_EV_GAMEPAD_CONNECTED = 32,
    QUO_EV_GAMEPAD_DISCONNECTED = 33,
    QUO_EV_GAMEPAD_BUTTON_DOWN = 34,
    QUO_EV_GAMEPAD_BUTTON_UP = 35
};

/* Buttons, in SDL's game-controller order. */
enum {
    QUO_PAD_A = 0, QUO_PAD_B, QUO_PAD_X, QUO_PAD_Y,
    QUO_PAD_BACK, QUO_PAD_GUIDE, QUO_PAD_START,
    QUO_PAD_LEFT_STICK, QUO_PAD_RIGHT_STICK,
    QUO_PAD_LEFT_SHOULDER, QUO_PAD_RIGHT_SHOULDER,
    QUO_PAD_DPAD_UP, QUO_PAD_DPAD_DOWN, QUO_PAD_DPAD_LEFT, QUO_PAD_DPAD_RIGHT,
    QUO_PAD_BUTTON_COUNT
};

/* Axes: sticks -1 .. 1 (x right, y down), triggers 0 .. 1. */
enum {
    QUO_PAD_LEFT_X = 0, QUO_PAD_LEFT_Y, QUO_PAD_RIGHT_X, QUO_PAD_RIGHT_Y,
    QUO_PAD_TRIGGER_LEFT, QUO_PAD_TRIGGER_RIGHT,
    QUO_PAD_AXIS_COUNT
};

typedef struct GamepadInterface {
    int32_t version; /* QUOLA_GAMEPAD_VERSION */
    /* Number of connected pads (0 when controller support could not start) */
    int32_t (*GetGamepadCount)(void);
    /* True when a pad occupies the slot */
    uint8_t (*IsGamepadConnected)(int32_t slot);
    /* The pad's name (valid while it is connected); "" for an empty slot */
    const char* (*GetGamepadName)(int32_t slot);
    /* True while the button (QUO_PAD_*) is held; false for an empty slot or a bad button */
    uint8_t (*GetGamepadButton)(int32_t slot, int32_t button);
    /* The axis (QUO_PAD_*): a stick's x and y are 0 inside the dead zone (radial) and scaled to reach 1 at full tilt; triggers 0 .. 1 */
    float (*GetGamepadAxis)(int32_t slot, int32_t axis);
    /* Sets the sticks' dead zone, 0 .. 0.95 of full tilt (default 0.15); values outside are clamped */
    void (*SetGamepadDeadZone)(float dead_zone);
    /* Rumbles the low- and high-frequency motors (0 .. 1) for milliseconds; false when the pad has no rumble */
    uint8_t (*RumbleGamepad)(int32_t slot, float low, float high, int32_t milliseconds);
} GamepadInterface;

#ifdef __cplusplus
}
#endif
#endif

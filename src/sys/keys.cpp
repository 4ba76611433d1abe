// The table SDL keycode (or scancode) -> virtual-key code. Letters 0x41.., digits 0x30..,
// F1 0x70.., numpad 0x60..; modifiers are reported without their side, as the platform does.
#include "sys/keys.h"

#include <SDL.h>

namespace {

// Turns an SDL key into a virtual-key code through three lookups that each return 0 for no match.
// SysVirtualKey tries them in order: the keypad's navigation codes when NumLock is off, then the
// keycode, which follows the keyboard layout, and last the scancode, which gives the key's
// position. The first non-zero code wins, so 0 can never stand for a real key in these tables. No
// state is kept between calls.
uint8_t FromKeycode(SDL_Keycode key) {
    // SDL's letter keycodes are the lower-case characters, so they are shifted to the upper-case
    // codes: SDLK_c is 2 past SDLK_a and gives 0x43.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint8_t>(0x41 + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint8_t>(0x30 + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<uint8_t>(0x70 + (key - SDLK_F1));
    // F13 needs a range of its own because SDL's keycodes do not run on from F12, although the
    // virtual-key codes do: F12 is 0x7B and F13 is 0x7C.
    if (key >= SDLK_F13 && key <= SDLK_F24) return static_cast<uint8_t>(0x7C + (key - SDLK_F13));
    // SDL orders the keypad digits 1 to 9 and then 0, so the range starts at 0x61 and keypad 0 has
    // its own case below. Keypad 5 gives 0x65.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<uint8_t>(0x61 + (key - SDLK_KP_1));
    switch (key) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_CLEAR: return 0x0C;
    case SDLK_RETURN: case SDLK_RETURN2: case SDLK_KP_ENTER: return 0x0D;
    // Both sides share one code for Shift, Ctrl and Alt, so a caller that must tell left from
    // right has to look at the SDL key; the two GUI keys below keep separate codes.
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
    case SDLK_LALT: case SDLK_RALT: return 0x12;
    case SDLK_PAUSE: return 0x13;
    case SDLK_CAPSLOCK: return 0x14;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_SELECT: return 0x29;
    case SDLK_EXECUTE: return 0x2B;
    case SDLK_PRINTSCREEN: return 0x2C;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    case SDLK_HELP: return 0x2F;
    case SDLK_LGUI: return 0x5B;
    case SDLK_RGUI: return 0x5C;
    case SDLK_APPLICATION: case SDLK_MENU: return 0x5D;
    case SDLK_SLEEP: return 0x5F;
    case SDLK_KP_0: return 0x60;
    case SDLK_KP_MULTIPLY: return 0x6A;
    case SDLK_KP_PLUS: return 0x6B;
    case SDLK_KP_COMMA: return 0x6C;
    case SDLK_KP_MINUS: return 0x6D;
    case SDLK_KP_PERIOD: case SDLK_KP_DECIMAL: return 0x6E;
    case SDLK_KP_DIVIDE: return 0x6F;
    case SDLK_NUMLOCKCLEAR: return 0x90;
    case SDLK_SCROLLLOCK: return 0x91;
    case SDLK_AC_BACK: return 0xA6;
    case SDLK_AC_FORWARD: return 0xA7;
    case SDLK_AC_REFRESH: return 0xA8;
    case SDLK_AC_STOP: return 0xA9;
    case SDLK_AC_SEARCH: return 0xAA;
    case SDLK_AC_BOOKMARKS: return 0xAB;
    case SDLK_AC_HOME: return 0xAC;
    case SDLK_AUDIOMUTE: return 0xAD;
    case SDLK_VOLUMEDOWN: return 0xAE;
    case SDLK_VOLUMEUP: return 0xAF;
    case SDLK_AUDIONEXT: return 0xB0;
    case SDLK_AUDIOPREV: return 0xB1;
    case SDLK_AUDIOSTOP: return 0xB2;
    case SDLK_AUDIOPLAY: return 0xB3;
    case SDLK_MAIL: return 0xB4;
    case SDLK_MEDIASELECT: return 0xB5;
    case SDLK_COMPUTER: return 0xB6;
    case SDLK_CALCULATOR: return 0xB7;
    case SDLK_SEMICOLON: return 0xBA;
    // A layout with a plus key of its own reports SDLK_PLUS, which gets the same code as the US
    // equals key.
    case SDLK_EQUALS: case SDLK_PLUS: return 0xBB;
    case SDLK_COMMA: return 0xBC;
    case SDLK_MINUS: return 0xBD;
    case SDLK_PERIOD: return 0xBE;
    case SDLK_SLASH: return 0xBF;
    case SDLK_BACKQUOTE: return 0xC0;
    case SDLK_LEFTBRACKET: return 0xDB;
    case SDLK_BACKSLASH: return 0xDC;
    case SDLK_RIGHTBRACKET: return 0xDD;
    case SDLK_QUOTE: return 0xDE;
    // Not an error yet: 0 sends SysVirtualKey on to the scancode.
    default: return 0;
    }
}

// Keys whose keycode is a character of a non-US layout: named by their US position.
uint8_t FromScancode(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return static_cast<uint8_t>(0x41 + (code - SDL_SCANCODE_A));
    // Scancodes also run 1 to 9 and then 0, hence the base 0x31 and the separate case for 0: the 3
    // key gives 0x33.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return static_cast<uint8_t>(0x31 + (code - SDL_SCANCODE_1));
    switch (code) {
    case SDL_SCANCODE_0: return 0x30;
    case SDL_SCANCODE_SEMICOLON: return 0xBA;
    case SDL_SCANCODE_EQUALS: return 0xBB;
    case SDL_SCANCODE_COMMA: return 0xBC;
    case SDL_SCANCODE_MINUS: return 0xBD;
    case SDL_SCANCODE_PERIOD: return 0xBE;
    case SDL_SCANCODE_SLASH: return 0xBF;
    case SDL_SCANCODE_GRAVE: return 0xC0;
    case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
    // The extra key by Return on ISO keyboards shares the backslash code.
    case SDL_SCANCODE_BACKSLASH: case SDL_SCANCODE_NONUSHASH: return 0xDC;
    case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
    case SDL_SCANCODE_APOSTROPHE: return 0xDE;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0xE2;
    default: return 0;
    }
}

// The keypad with NumLock off: the navigation key printed under each digit.
uint8_t KeypadNavigation(SDL_Keycode key) {
    switch (key) {
    case SDLK_KP_0: return 0x2D;  // Insert
    case SDLK_KP_1: return 0x23;  // End
    case SDLK_KP_2: return 0x28;  // Down
    case SDLK_KP_3: return 0x22;  // Page Down
    case SDLK_KP_4: return 0x25;  // Left
    case SDLK_KP_5: return 0x0C;  // Clear
    case SDLK_KP_6: return 0x27;  // Right
    case SDLK_KP_7: return 0x24;  // Home
    case SDLK_KP_8: return 0x26;  // Up
    case SDLK_KP_9: return 0x21;  // Page Up
    case SDLK_KP_PERIOD: case SDLK_KP_DECIMAL: return 0x2E;  // Delete
    // Other keypad keys, such as plus or Enter, keep their usual codes with NumLock off.
    default: return 0;
    }
}

}  // namespace

// On a French layout the unshifted key at the US 2 position reports an accented e, which the
// keycode table lacks, so its scancode gives 0x32. The key at the US Q position reports SDLK_a and
// gives 0x41, because the keycode is tried first.
uint8_t SysVirtualKey(int32_t sdl_keycode, int32_t sdl_scancode, bool num_lock) {
    // This must come before the keycode table, which would give the digit codes: keypad 7 becomes
    // 0x24 here instead of 0x67.
    if (!num_lock)
        if (const uint8_t vk = KeypadNavigation(static_cast<SDL_Keycode>(sdl_keycode))) return vk;
    if (const uint8_t vk = FromKeycode(static_cast<SDL_Keycode>(sdl_keycode))) return vk;
    return FromScancode(static_cast<SDL_Scancode>(sdl_scancode));
}

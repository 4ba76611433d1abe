// SDL key identities to the virtual-key codes (0..255) the window procedure works with.
#pragma once
#include <cstdint>

// Virtual-key codes the layer names itself.
inline constexpr uint8_t kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkShift = 0x10,
                         kVkControl = 0x11, kVkMenu = 0x12, kVkEscape = 0x1B, kVkF10 = 0x79;

// The virtual-key code of a key given its SDL keycode and scancode; 0 when it has none.
// The keycode decides (it follows the keyboard layout); keys whose keycode is not in the
// table (layout-specific characters) fall back to their position.
// Keypad keys give the number-pad codes with NumLock on and, as the platform's keyboard
// does, the navigation codes with it off (keypad 7 Home 0x24, 8 Up 0x26, 0 Insert 0x2D,
// the decimal point Delete 0x2E, 5 Clear 0x0C, ...).
uint8_t SysVirtualKey(int32_t sdl_keycode, int32_t sdl_scancode, bool num_lock = true);

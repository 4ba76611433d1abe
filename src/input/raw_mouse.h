// Several mice through the platform's raw input: each mouse m (0..9) owns the input
// codes 524 + 20 m onwards (position, buttons, motion) and sends its own events.
#pragma once
#include <cstdint>

inline constexpr int kMaxRawMice = 10;
inline constexpr int32_t kRawMouseBlock = 20;

struct RawMouseState {
    bool entry_points = false;  // the platform's raw input is set up
    uintptr_t raw_mice[kMaxRawMice] = {};
    int32_t raw_mouse_count = 0;
    uint8_t* buffer = nullptr;  // receives one raw report; grown on demand
    uint32_t capacity = 0;
};
extern RawMouseState raw_mouse;

// First input code of mouse m's block.
constexpr int32_t RawMouseBase(int32_t m) { return 524 + kRawMouseBlock * m; }

// StartRawMouse and ResetRawMousePositions are declared in input/input.h.
void ResetRawMouse();
// One raw input message (its second parameter is the report's handle). True when the
// report was read; false for unknown devices and unreadable reports.
bool HandleRawInput(intptr_t raw_input_handle);
void MoveRawMouse(int32_t m, int32_t dx, int32_t dy);
void RawButtonDown(int32_t m, int32_t code);
void RawButtonUp(int32_t m, int32_t code);

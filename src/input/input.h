// The input tables and the input services; the window procedure writes them.
#pragma once
#include <cstdint>

inline constexpr int kInputCodes = 1024;
extern int32_t input_state[kInputCodes];
extern float input_value[kInputCodes];

extern "C" {
int32_t ReadKey(int32_t code);
float GetInputValue(int32_t code);
void SetInputState(int32_t code, int32_t value);
void SetInputValue(int32_t code, float value);
void SelectCursor(const char* name);
}
// Resets the position slots of raw mice 0..7 (at start-up, before raw mouse input starts).
void ResetRawMousePositions();
// Starts raw input of several mice; false when none can be read.
bool StartRawMouse();

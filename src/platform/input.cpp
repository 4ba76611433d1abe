// The input tables and the services that read and write them.
#include "platform/input.h"

int32_t input_state[kInputCodes];
float input_value[kInputCodes];

namespace {
bool InRange(int32_t code) { return code >= 0 && code < kInputCodes; }
}  // namespace

extern "C" {

int32_t ReadKey(int32_t code) {
    if (!InRange(code)) return 0;
    int32_t state = input_state[code];
    input_state[code] &= ~1;  // "went down" is reported once
    return state;
}

float GetInputValue(int32_t code) { return InRange(code) ? input_value[code] : 0.0f; }

// SCAFFOLD until raw mice and pointer placement land: pointer codes do not move the pointer yet.
void SetInputState(int32_t code, int32_t value) {
    if (InRange(code)) input_state[code] = value;
}

void SetInputValue(int32_t code, float value) {
    if (InRange(code)) input_value[code] = value;
}

// SCAFFOLD until cursors land: the system cursor stays as it is.
void SelectCursor(const char*) {}

}  // extern "C"

// SCAFFOLD until raw mice land: no raw mouse slots exist yet.
void ResetRawMousePositions() {}
bool StartRawMouse() { return false; }

// The input tables and the services that read and write them; writing the system
// pointer's position codes also moves the pointer there.
#include "input/input.h"

#include <cstdint>

#include "input/window_proc.h"
#include "quola/core.h"
#include "sys/cursor.h"

int32_t input_state[kInputCodes];
float input_value[kInputCodes];

namespace {

bool InRange(int32_t code) { return code >= 0 && code < kInputCodes; }
bool IsPointerCode(int32_t code) { return code == QUO_IN_POINTER_X || code == QUO_IN_POINTER_Y; }

// Each sum truncated toward zero; a value outside the 32-bit range (or not a number)
// gives the nearest limit (0 for NaN) instead of an undefined conversion.
int32_t Truncate(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Deliberate: docs/deliberate-behaviours.md#pointer-placement-scaled
void PlacePointerAt(double x, double y) {
    double sx = 0, sy = 0;
    GameToScreen(x, y, sx, sy);
    SysWarpPointer(Truncate(sx), Truncate(sy));
}

void PlacePointer(int32_t x, int32_t y) { PlacePointerAt(x, y); }

void PlacePointerF(float x, float y) { PlacePointerAt(x, y); }

}  // namespace

extern "C" {

int32_t ReadKey(int32_t code) {
    if (!InRange(code)) return 0;
    int32_t state = input_state[code];
    // Deliberate: docs/deliberate-behaviours.md#readkey-bit-0
    input_state[code] &= ~1;  // "went down" is reported once
    return state;
}

float GetInputValue(int32_t code) { return InRange(code) ? input_value[code] : 0.0f; }

void SetInputState(int32_t code, int32_t value) {
    if (!InRange(code)) return;
    input_state[code] = value;
    if (IsPointerCode(code)) PlacePointer(input_state[QUO_IN_POINTER_X], input_state[QUO_IN_POINTER_Y]);
}

void SetInputValue(int32_t code, float value) {
    if (!InRange(code)) return;
    input_value[code] = value;
    if (IsPointerCode(code)) PlacePointerF(input_value[QUO_IN_POINTER_X], input_value[QUO_IN_POINTER_Y]);
}

}  // extern "C"

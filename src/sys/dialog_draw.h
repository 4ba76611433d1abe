// Drawing a dialog's state into 32-bit pixels: face, static texts, sunken edit fields
// with caret, selection and scroll bar, raised push buttons with the focus mark
// (internal to src/sys).
#pragma once
#include <cstdint>
#include <vector>

#include "sys/dialog_model.h"

inline constexpr uint32_t kDialogFace = 0xFFF0F0F0u, kDialogText = 0xFF000000u, kDialogEditBack = 0xFFFFFFFFu,
                          kDialogSelectBack = 0xFF3399FFu, kDialogSelectText = 0xFFFFFFFFu,
                          kDialogShadow = 0xFFA0A0A0u, kDialogDarkShadow = 0xFF696969u, kDialogLight = 0xFFFFFFFFu;

// Resizes pixels to the dialog's size and draws it whole.
void DialogPaint(const DialogModel& model, std::vector<uint32_t>& pixels);

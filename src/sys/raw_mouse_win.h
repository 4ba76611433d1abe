// Raw mice on Windows (internal to src/sys): the translation of a RAWINPUT record, as
// GetRawInputData returns it for WM_INPUT, into the engine's mouse report. The record is
// taken as bytes so that no Win32 header is needed here.
#pragma once
#include <cstdint>

#include "sys/raw_mouse.h"

// False when the record is too short for its header, is no mouse record, or its stated
// size is shorter than a mouse record (the report is left as it was).
bool WinRawMouseFromRecord(const void* record, uint32_t size, RawMouseReport& out);

// The platform half of raw mice (internal to src/sys): libevdev on /dev/input where
// available (raw_mouse_evdev.cpp), nothing elsewhere (raw_mouse_none.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sys/raw_mouse.h"

bool RawDevicesOpen();
void RawDevicesClose();
// The readable mice in device order; false when none can be read.
bool RawDevicesList(std::vector<RawInputDeviceEntry>& out);
std::string RawDevicesName(uintptr_t device);
bool RawDevicesRegister(uint32_t* error);
// Appends the reports completed since the last call; never blocks.
void RawDevicesPoll(std::vector<RawMouseReport>& out);

// Raw mice where libevdev is not available: no platform raw input, so the engine takes
// its failure path and the system pointer alone serves.
#include "sys/raw_mouse_devices.h"

bool RawDevicesOpen() { return false; }
void RawDevicesClose() {}
bool RawDevicesList(std::vector<RawInputDeviceEntry>&) { return false; }
std::string RawDevicesName(uintptr_t) { return ""; }
bool RawDevicesRegister(uint32_t* error) {
    if (error) *error = 0;
    return false;
}
void RawDevicesPoll(std::vector<RawMouseReport>&) {}

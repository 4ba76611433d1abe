// Raw input of several mice: the mice present at start-up, each batch of device events
// up to a synchronisation event as one report (relative motion and button flags),
// posted to the main window's queue as a raw input message (kMsgInput, lparam = handle).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Device types of the device list.
inline constexpr uint32_t kRawTypeMouse = 0, kRawTypeKeyboard = 1, kRawTypeHid = 2;

// Button flags of a mouse report: press and release of buttons 1 to 5, and the wheel.
inline constexpr uint16_t kRawButton1Down = 0x0001, kRawButton1Up = 0x0002, kRawButton2Down = 0x0004,
                          kRawButton2Up = 0x0008, kRawButton3Down = 0x0010, kRawButton3Up = 0x0020,
                          kRawButton4Down = 0x0040, kRawButton4Up = 0x0080, kRawButton5Down = 0x0100,
                          kRawButton5Up = 0x0200, kRawWheel = 0x0400;

// A report in bytes: a 16-byte header (type u32, total size u32, device u64) and, for
// mice, 24 bytes (flags u16, button flags u16, button data u16, reserved u16, raw buttons
// u32, last x i32, last y i32, extra u32), all little-endian.
inline constexpr uint32_t kRawHeaderBytes = 16;
inline constexpr uint32_t kRawMouseReportBytes = 40;

struct RawInputDeviceEntry {
    uintptr_t device = 0;  // never 0 for a real device
    uint32_t type = kRawTypeHid;
};

struct RawMouseReport {
    uint32_t type = kRawTypeMouse;
    uintptr_t device = 0;
    uint16_t flags = 0;         // 0: relative motion
    uint16_t button_flags = 0;
    uint16_t button_data = 0;   // wheel delta (120 a notch) with kRawWheel
    uint32_t raw_buttons = 0;
    int32_t last_x = 0, last_y = 0;
    uint32_t extra = 0;
};

void SysEncodeRawReport(const RawMouseReport& report, uint8_t out[kRawMouseReportBytes]);
// False when the bytes are too short for a header, or for a mouse body when the type says mouse.
bool SysDecodeRawReport(const uint8_t* data, uint32_t size, RawMouseReport& out);

// True when the platform offers raw input at all (Linux with /dev/input listable).
bool SysRawInputOpen();
// Closes every device and forgets pending reports.
void SysRawInputClose();
// The device list's length into *count: 0 on success, -1 when the list cannot be had
// (also when no device can be read: no permission, no devices).
int32_t SysRawInputDeviceCount(uint32_t* count);
// Up to capacity entries in device order; the number filled, or -1.
int32_t SysRawInputDeviceList(RawInputDeviceEntry* list, uint32_t capacity);
// The device's name as the platform reports it ("" when unknown).
std::string SysRawInputDeviceName(uintptr_t device);
// Starts delivering the listed mice's reports; false with a platform error code.
bool SysRegisterRawMice(uint32_t* error);
// Reads what the devices have without blocking; each completed report of a mouse is
// posted as a raw input message while the main window has the focus (dropped otherwise).
void SysPollRawMice();

// Size of the report behind a raw input message's handle; 0 when the handle is unknown
// (never posted, or so old that its slot was reused).
uint32_t SysRawInputSize(intptr_t handle);
// Copies the report into buffer when it fits; the bytes copied, or 0 on failure.
uint32_t SysRawInputRead(intptr_t handle, uint8_t* buffer, uint32_t capacity);

// Stores a report and posts its raw input message (the devices' path and the test seam's).
void SysPostRawMouseReport(const RawMouseReport& report);

// Test double: when set, the device list and registration are answered from it instead
// of the real devices, and SysPollRawMice reads nothing.
struct RawMouseDouble {
    bool no_platform = false;      // SysRawInputOpen fails
    bool list_fails = false;       // the device list is unavailable
    bool register_fails = false;
    uint32_t register_error = 0;
    std::vector<RawInputDeviceEntry> devices;
    int registrations = 0;
};
void SysUseRawMouseDouble(RawMouseDouble* device_double);

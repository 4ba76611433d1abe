// Raw mice on Windows through the Raw Input API, as the engine itself used it: the mice
// come from GetRawInputDeviceList, registration asks for WM_INPUT of the generic mouse
// usage, and each WM_INPUT that SDL's message loop sees (through its Windows message
// hook) is read with GetRawInputData and queued as a report for RawDevicesPoll.
#include <windows.h>

#include <SDL.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

#include "sys/raw_mouse_devices.h"
#include "sys/raw_mouse_win.h"
#include "sys/win_text.h"

bool WinRawMouseFromRecord(const void* record, uint32_t size, RawMouseReport& out) {
    if (!record || size < sizeof(RAWINPUTHEADER)) return false;
    RAWINPUT raw;
    std::memset(&raw, 0, sizeof raw);
    std::memcpy(&raw, record, size < sizeof raw ? size : sizeof raw);
    const uint32_t mouse_size = offsetof(RAWINPUT, data) + sizeof(RAWMOUSE);
    if (raw.header.dwType != RIM_TYPEMOUSE || size < mouse_size || raw.header.dwSize < mouse_size) return false;
    RawMouseReport report;
    report.type = kRawTypeMouse;
    report.device = reinterpret_cast<uintptr_t>(raw.header.hDevice);
    report.flags = raw.data.mouse.usFlags;
    report.button_flags = raw.data.mouse.usButtonFlags;
    report.button_data = raw.data.mouse.usButtonData;
    report.raw_buttons = raw.data.mouse.ulRawButtons;
    report.last_x = raw.data.mouse.lLastX;
    report.last_y = raw.data.mouse.lLastY;
    report.extra = raw.data.mouse.ulExtraInformation;
    out = report;
    return true;
}

namespace {

// WM_INPUT arrives on the thread that pumps SDL's events, which is the thread that polls.
std::mutex queue_lock;
std::vector<RawMouseReport> queued;
bool registered = false;

void SDLCALL MessageHook(void*, void*, unsigned int message, Uint64, Sint64 lparam) {
    if (message != WM_INPUT) return;
    HRAWINPUT handle = reinterpret_cast<HRAWINPUT>(static_cast<intptr_t>(lparam));
    UINT size = 0;
    if (GetRawInputData(handle, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0 || size == 0) return;
    std::vector<unsigned char> bytes(size);
    if (GetRawInputData(handle, RID_INPUT, bytes.data(), &size, sizeof(RAWINPUTHEADER)) != size) return;
    RawMouseReport report;
    if (!WinRawMouseFromRecord(bytes.data(), size, report)) return;
    std::lock_guard<std::mutex> hold(queue_lock);
    queued.push_back(report);
}

}  // namespace

bool RawDevicesOpen() { return true; }

void RawDevicesClose() {
    if (registered) {
        RAWINPUTDEVICE device{1, 2, RIDEV_REMOVE, nullptr};  // generic desktop page, mouse usage
        RegisterRawInputDevices(&device, 1, sizeof device);
        SDL_SetWindowsMessageHook(nullptr, nullptr);
        registered = false;
    }
    std::lock_guard<std::mutex> hold(queue_lock);
    queued.clear();
}

bool RawDevicesList(std::vector<RawInputDeviceEntry>& out) {
    UINT count = 0;
    if (GetRawInputDeviceList(nullptr, &count, sizeof(RAWINPUTDEVICELIST)) != 0) return false;
    std::vector<RAWINPUTDEVICELIST> list(count);
    if (count > 0) {
        const UINT got = GetRawInputDeviceList(list.data(), &count, sizeof(RAWINPUTDEVICELIST));
        if (got == static_cast<UINT>(-1)) return false;
        list.resize(got);
    }
    out.clear();
    for (const RAWINPUTDEVICELIST& d : list) {
        if (d.dwType != RIM_TYPEMOUSE || !d.hDevice) continue;
        out.push_back({reinterpret_cast<uintptr_t>(d.hDevice), kRawTypeMouse});
    }
    return !out.empty();
}

std::string RawDevicesName(uintptr_t device) {
    HANDLE handle = reinterpret_cast<HANDLE>(device);
    UINT chars = 0;
    if (GetRawInputDeviceInfoW(handle, RIDI_DEVICENAME, nullptr, &chars) != 0 || chars == 0) return "";
    std::vector<wchar_t> name(chars + 1, L'\0');
    if (GetRawInputDeviceInfoW(handle, RIDI_DEVICENAME, name.data(), &chars) == static_cast<UINT>(-1)) return "";
    return WinUtf8(name.data());
}

bool RawDevicesRegister(uint32_t* error) {
    // WM_INPUT of every mouse to the window with the keyboard focus (the game's window).
    RAWINPUTDEVICE device{1, 2, 0, nullptr};
    if (!RegisterRawInputDevices(&device, 1, sizeof device)) {
        if (error) *error = GetLastError();
        return false;
    }
    SDL_SetWindowsMessageHook(MessageHook, nullptr);
    registered = true;
    if (error) *error = 0;
    return true;
}

void RawDevicesPoll(std::vector<RawMouseReport>& out) {
    std::lock_guard<std::mutex> hold(queue_lock);
    out.insert(out.end(), queued.begin(), queued.end());
    queued.clear();
}

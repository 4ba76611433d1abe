// Raw mice, the platform-independent half: the report layout in bytes, the store that
// keeps the latest reports behind their message handles, posting to the main window's
// queue, and the test double that stands in for the devices.
#include "sys/raw_mouse.h"

#include <cstring>

#include "sys/messages.h"
#include "sys/raw_mouse_devices.h"
#include "sys/window.h"

namespace {

constexpr int kStoredReports = 256;  // reports are handled in the same pump that posts them

// A handle of 0 marks an empty slot. Real handles start at 1 and Find rejects anything below that,
// so a cleared slot can't match a lookup.
struct StoredReport {
    intptr_t handle = 0;
    uint8_t bytes[kRawMouseReportBytes] = {};
};

struct RawMouseLayer {
    // Borrowed, not owned: the double must outlive its use here, until another pointer or null
    // replaces it.
    RawMouseDouble* double_ = nullptr;
    StoredReport store[kStoredReports];
    intptr_t next_handle = 1;
    // Kept between polls so that its allocation is reused; SysPollRawMice empties it before each
    // read.
    std::vector<RawMouseReport> polled;
};
RawMouseLayer layer;

// Shifting instead of copying memory fixes the order as low byte first on any host: 0x0102 is
// stored as 02 01.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
uint64_t Get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The handle modulo 256 picks the slot, and the stored handle proves that the slot still holds
// that report. Handles 1 and 257 share slot 1, so once 257 is posted, looking up 1 gives null.
const StoredReport* Find(intptr_t handle) {
    if (handle <= 0) return nullptr;
    const StoredReport& slot = layer.store[static_cast<uint64_t>(handle) % kStoredReports];
    return slot.handle == handle ? &slot : nullptr;
}

}  // namespace

void SysEncodeRawReport(const RawMouseReport& r, uint8_t out[kRawMouseReportBytes]) {
    // Clears the reserved bytes 22 and 23 too, which no Put call below writes.
    std::memset(out, 0, kRawMouseReportBytes);
    Put32(out + 0, r.type);
    Put32(out + 4, kRawMouseReportBytes);
    // The device takes 64 bits even where uintptr_t is narrower, so the offsets after it don't
    // change.
    Put64(out + 8, static_cast<uint64_t>(r.device));
    Put16(out + 16, r.flags);
    Put16(out + 18, r.button_flags);
    Put16(out + 20, r.button_data);
    Put32(out + 24, r.raw_buttons);
    Put32(out + 28, static_cast<uint32_t>(r.last_x));
    Put32(out + 32, static_cast<uint32_t>(r.last_y));
    Put32(out + 36, r.extra);
}

bool SysDecodeRawReport(const uint8_t* data, uint32_t size, RawMouseReport& out) {
    if (!data || size < kRawHeaderBytes) return false;
    // From here on out is overwritten, even if the mouse body then proves too short; with a short
    // header it is left untouched.
    out = RawMouseReport{};
    out.type = Get32(data);
    out.device = static_cast<uintptr_t>(Get64(data + 8));
    // Other types succeed on the header alone, and their mouse fields keep the defaults.
    if (out.type != kRawTypeMouse) return true;
    if (size < kRawMouseReportBytes) return false;
    out.flags = Get16(data + 16);
    out.button_flags = Get16(data + 18);
    out.button_data = Get16(data + 20);
    out.raw_buttons = Get32(data + 24);
    out.last_x = static_cast<int32_t>(Get32(data + 28));
    out.last_y = static_cast<int32_t>(Get32(data + 32));
    out.extra = Get32(data + 36);
    return true;
}

bool SysRawInputOpen() {
    if (layer.double_) return !layer.double_->no_platform;
    return RawDevicesOpen();
}

void SysRawInputClose() {
    if (!layer.double_) RawDevicesClose();
    // next_handle is not reset, so a message still queued from before the close finds no report
    // instead of a newer one under the same number.
    for (StoredReport& s : layer.store) s = StoredReport{};
}

int32_t SysRawInputDeviceCount(uint32_t* count) {
    std::vector<RawInputDeviceEntry> list;
    if (layer.double_) {
        if (layer.double_->list_fails) return -1;
        list = layer.double_->devices;
    } else if (!RawDevicesList(list)) {
        return -1;
    }
    if (count) *count = static_cast<uint32_t>(list.size());
    return 0;
}

int32_t SysRawInputDeviceList(RawInputDeviceEntry* out, uint32_t capacity) {
    std::vector<RawInputDeviceEntry> list;
    if (layer.double_) {
        if (layer.double_->list_fails) return -1;
        list = layer.double_->devices;
    } else if (!RawDevicesList(list)) {
        return -1;
    }
    // A null buffer fails even for an empty list, and nothing is written unless the whole list
    // fits.
    if (!out || list.size() > capacity) return -1;  // as the platform: a too small buffer fails
    for (size_t i = 0; i < list.size(); ++i) out[i] = list[i];
    return static_cast<int32_t>(list.size());
}

std::string SysRawInputDeviceName(uintptr_t device) {
    if (layer.double_) return "";
    return RawDevicesName(device);
}

bool SysRegisterRawMice(uint32_t* error) {
    if (layer.double_) {
        // Counted before the failure check, so refused attempts are included.
        layer.double_->registrations += 1;
        if (layer.double_->register_fails) {
            if (error) *error = layer.double_->register_error;
            return false;
        }
        return true;
    }
    return RawDevicesRegister(error);
}

void SysPollRawMice() {
    if (layer.double_) return;
    layer.polled.clear();
    // Devices are read before the focus check, so motion made while the window is inactive is used
    // up and dropped, not delivered in a burst when focus returns.
    RawDevicesPoll(layer.polled);
    // Registered without a target window and without background delivery: reports
    // reach the game only while its window has the focus.
    if (!SysMainWindowActive()) return;
    for (const RawMouseReport& r : layer.polled) SysPostRawMouseReport(r);
}

uint32_t SysRawInputSize(intptr_t handle) {
    const StoredReport* s = Find(handle);
    return s ? Get32(s->bytes + 4) : 0;
}

// All or nothing: a buffer of 39 bytes for a 40-byte report gets no bytes and the result 0.
uint32_t SysRawInputRead(intptr_t handle, uint8_t* buffer, uint32_t capacity) {
    const StoredReport* s = Find(handle);
    if (!s || !buffer) return 0;
    const uint32_t size = Get32(s->bytes + 4);
    if (size > capacity) return 0;
    std::memcpy(buffer, s->bytes, size);
    return size;
}

void SysPostRawMouseReport(const RawMouseReport& report) {
    const intptr_t handle = layer.next_handle++;
    if (layer.next_handle <= 0) layer.next_handle = 1;  // handles stay positive
    StoredReport& slot = layer.store[static_cast<uint64_t>(handle) % kStoredReports];
    // Replaces whatever report held this slot, normally the one posted 256 handles earlier.
    slot.handle = handle;
    SysEncodeRawReport(report, slot.bytes);
    Message m;
    m.id = kMsgInput;
    m.wparam = 0;  // delivered while in the foreground
    // The message carries only the handle; the receiver fetches the bytes through SysRawInputSize
    // and SysRawInputRead.
    m.lparam = handle;
    SysPostMessage(m);
}

// Null switches back to the real devices.
void SysUseRawMouseDouble(RawMouseDouble* device_double) { layer.double_ = device_double; }

// Raw mice on Linux through libevdev: the /dev/input event devices that report relative
// X and Y and a left button, in device order, opened without blocking; each batch of
// events up to a synchronisation event becomes one report.
#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sys/raw_mouse_batch.h"
#include "sys/raw_mouse_devices.h"

namespace {

constexpr const char* kInputDir = "/dev/input";
constexpr size_t kMaxDevices = 64;

struct EvdevMouse {
    int fd = -1;
    libevdev* dev = nullptr;
    uintptr_t handle = 0;
    RawEventBatch batch;  // gathered up to the next synchronisation event
    bool syncing = false;  // events were dropped: reading the device's state back
};

struct EvdevState {
    bool scanned = false;
    bool registered = false;
    std::vector<EvdevMouse> mice;
};
EvdevState evdev;

// Event device numbers in /dev/input, ascending: the device order.
std::vector<int> EventNumbers() {
    std::vector<int> numbers;
    DIR* dir = opendir(kInputDir);
    if (!dir) return numbers;
    while (dirent* e = readdir(dir)) {
        int n = 0;
        char tail = 0;
        if (std::sscanf(e->d_name, "event%d%c", &n, &tail) == 1 && n >= 0) numbers.push_back(n);
    }
    closedir(dir);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

bool IsMouse(libevdev* dev) {
    return libevdev_has_event_code(dev, EV_REL, REL_X) && libevdev_has_event_code(dev, EV_REL, REL_Y) &&
           libevdev_has_event_code(dev, EV_KEY, BTN_LEFT);
}

void Scan() {
    evdev.scanned = true;
    for (int n : EventNumbers()) {
        if (evdev.mice.size() >= kMaxDevices) break;
        char path[64];
        std::snprintf(path, sizeof path, "%s/event%d", kInputDir, n);
        const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;  // no permission: not a device we can read
        libevdev* dev = nullptr;
        if (libevdev_new_from_fd(fd, &dev) != 0 || !IsMouse(dev)) {
            if (dev) libevdev_free(dev);
            close(fd);
            continue;
        }
        EvdevMouse m;
        m.fd = fd;
        m.dev = dev;
        m.handle = static_cast<uintptr_t>(evdev.mice.size() + 1);
        m.batch.device = m.handle;
        evdev.mice.push_back(m);
    }
}

void Drain(EvdevMouse& m, std::vector<RawMouseReport>& out) {
    for (;;) {
        input_event ev{};
        const int rc = libevdev_next_event(m.dev, m.syncing ? LIBEVDEV_READ_FLAG_SYNC : LIBEVDEV_READ_FLAG_NORMAL, &ev);
        if (rc == LIBEVDEV_READ_STATUS_SYNC) {
            if (!m.syncing) {
                // The kernel dropped events: the batch before the drop is incomplete.
                m.syncing = true;
                RawBatchClear(m.batch);
                continue;
            }
            RawBatchTake(m.batch, ev.type, ev.code, ev.value, out);
        } else if (rc == LIBEVDEV_READ_STATUS_SUCCESS) {
            RawBatchTake(m.batch, ev.type, ev.code, ev.value, out);
        } else if (rc == -EAGAIN) {
            if (!m.syncing) return;
            m.syncing = false;  // state read back; normal events follow
        } else {
            // Unplugged or broken: the device stays listed but is read no more.
            libevdev_free(m.dev);
            close(m.fd);
            m.dev = nullptr;
            m.fd = -1;
            return;
        }
    }
}

}  // namespace

bool RawDevicesOpen() {
    DIR* dir = opendir(kInputDir);
    if (!dir) return false;
    closedir(dir);
    return true;
}

void RawDevicesClose() {
    for (EvdevMouse& m : evdev.mice) {
        if (m.dev) libevdev_free(m.dev);
        if (m.fd >= 0) close(m.fd);
    }
    evdev = EvdevState{};
}

bool RawDevicesList(std::vector<RawInputDeviceEntry>& out) {
    if (!evdev.scanned) Scan();
    if (evdev.mice.empty()) return false;
    out.clear();
    for (const EvdevMouse& m : evdev.mice) out.push_back(RawInputDeviceEntry{m.handle, kRawTypeMouse});
    return true;
}

std::string RawDevicesName(uintptr_t device) {
    for (const EvdevMouse& m : evdev.mice)
        if (m.handle == device && m.dev) return libevdev_get_name(m.dev) ? libevdev_get_name(m.dev) : "";
    return "";
}

bool RawDevicesRegister(uint32_t* error) {
    if (!evdev.scanned) Scan();
    const bool any = std::any_of(evdev.mice.begin(), evdev.mice.end(), [](const EvdevMouse& m) { return m.dev != nullptr; });
    if (!any) {
        if (error) *error = ENODEV;
        return false;
    }
    // Reading starts now: what the devices buffered before registration is not input.
    for (EvdevMouse& m : evdev.mice) {
        if (!m.dev) continue;
        std::vector<RawMouseReport> discarded;
        Drain(m, discarded);
        RawBatchClear(m.batch);
    }
    evdev.registered = true;
    return true;
}

void RawDevicesPoll(std::vector<RawMouseReport>& out) {
    if (!evdev.registered) return;
    for (EvdevMouse& m : evdev.mice)
        if (m.dev) Drain(m, out);
}

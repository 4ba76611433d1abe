// Raw mice in the engine: finding the mice at start-up, reading each raw report into
// positions, button states and motion of the mouse's own input codes, and its events.
#include "input/raw_mouse.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/host.h"
#include "base/log.h"
#include "base/module_params.h"
#include "input/input.h"
#include "input/window_proc.h"
#include "sys/raw_mouse.h"

// Turns raw mouse reports into per-mouse input codes and module events. StartRawMouse lists the
// mice and, once registration succeeds, installs a hook through which the window procedure passes
// each raw input message to HandleRawInput. That function matches the report's device to a mouse
// number, then calls MoveRawMouse and the button functions, which write the shared input tables
// before they send events. A mouse's number is its index in raw_mouse.raw_mice, so the order of
// the device list decides which block of codes it gets.
RawMouseState raw_mouse;

namespace {

// Button codes before the shift into a mouse's block. Adding 20 * (m + 1) puts them at offsets 6
// to 13 of the block: for mouse 0, 0x1FE (510) becomes 530, which is base 524 + 6.
constexpr int32_t kButtonFirst = 0x1FE, kButtonLast = 0x205;
constexpr int32_t kOffsetX = 0, kOffsetY = 1, kOffsetMotion = 14;
constexpr int kMiceReset = 8;  // start-up resets the positions of mice 0 to 7

struct ButtonFlagCode {
    uint16_t flag;
    int32_t code;
};
constexpr ButtonFlagCode kPresses[] = {{kRawButton1Down, 0x1FE}, {kRawButton2Down, 0x1FF}, {kRawButton3Down, 0x200},
                                       {kRawButton4Down, 0x201}, {kRawButton5Down, 0x202}};
constexpr ButtonFlagCode kReleases[] = {{kRawButton1Up, 0x1FE}, {kRawButton2Up, 0x1FF}, {kRawButton3Up, 0x200},
                                        {kRawButton4Up, 0x201}, {kRawButton5Up, 0x202}};

bool ValidMouse(int32_t m) { return m >= 0 && m < kMaxRawMice; }

// The position is read from the input table, so callers must store the new state first. The mouse
// number goes in param, where the system pointer's events carry 255.
void SendRawEvent(int32_t type, int32_t m, int32_t code) {
    const int32_t b = RawMouseBase(m);
    ProgEvent e{};
    e.type = type;
    e.param = m & 0xFF;
    e.x = input_state[b + kOffsetX];
    e.y = input_state[b + kOffsetY];
    e.code = code;
    SendProgEvent(e);
}

void RawInputHook(uintptr_t, intptr_t lparam) { HandleRawInput(lparam); }

// Frees the device list (null is allowed) and clears entry_points through ResetRawMouse, so that a
// later StartRawMouse tries again instead of returning early.
bool FailurePath(RawInputDeviceEntry* list) {
    std::free(list);
    ResetRawMouse();
    return false;
}

}  // namespace

void ResetRawMousePositions() {
    // With -1 as the start, a first motion of +5 gives position 4; the clamp in MoveRawMouse then
    // keeps later positions at 0 or above.
    for (int m = 0; m < kMiceReset; ++m) {
        const int32_t b = RawMouseBase(m);
        input_state[b + kOffsetX] = -1;
        input_state[b + kOffsetY] = -1;
        input_value[b + kOffsetX] = -1.0f;
        input_value[b + kOffsetY] = -1.0f;
        input_state[b + kOffsetMotion] = 0;
    }
}

bool StartRawMouse() {
    if (raw_mouse.entry_points) return true;
    std::free(raw_mouse.buffer);
    raw_mouse.buffer = nullptr;
    raw_mouse.capacity = 0;
    if (!SysRawInputOpen()) return FailurePath(nullptr);
    raw_mouse.entry_points = true;
    uint32_t count = 0;
    if (SysRawInputDeviceCount(&count) != 0) return FailurePath(nullptr);
    // At least one entry, so that an empty list is not mistaken for a failed allocation.
    auto* list = static_cast<RawInputDeviceEntry*>(std::calloc(std::max<uint32_t>(count, 1), sizeof(RawInputDeviceEntry)));
    if (!list) return FailurePath(nullptr);
    const int32_t fetched = SysRawInputDeviceList(list, count);
    if (fetched == -1) return FailurePath(list);
    raw_mouse.raw_mouse_count = 0;
    // Other device types are skipped without leaving gaps, so mouse numbers stay consecutive; mice
    // beyond kMaxRawMice are ignored.
    for (int32_t i = 0; i < fetched && i < kMaxRawMice; ++i) {
        if (list[i].device != 0 && list[i].type == kRawTypeMouse) raw_mouse.raw_mice[raw_mouse.raw_mouse_count++] = list[i].device;
    }
    std::free(list);
    uint32_t error = 0;
    if (!SysRegisterRawMice(&error)) {
        Log("RegisterRawInputDevices_f failed: 0x%08lx\n", static_cast<unsigned long>(error));
        return false;
    }
    window_hooks.raw_input = RawInputHook;
    Log("* Raw Input Register device successful.\n");
    Log("-%d mice devices found.\n", raw_mouse.raw_mouse_count);
    return true;
}

// The buffer must be freed before the assignment overwrites its pointer. The hook is removed only
// if it is the one installed here.
void ResetRawMouse() {
    std::free(raw_mouse.buffer);
    raw_mouse = RawMouseState{};
    if (window_hooks.raw_input == RawInputHook) window_hooks.raw_input = nullptr;
}

bool HandleRawInput(intptr_t handle) {
    const uint32_t size = SysRawInputSize(handle);
    if (size == 0) return false;  // not a report the platform knows (any more)
    if (size >= raw_mouse.capacity) {
        auto* grown = static_cast<uint8_t*>(std::realloc(raw_mouse.buffer, size));
        // When realloc fails, the old buffer stays valid and owned by raw_mouse, so only this
        // report is lost.
        if (!grown) return false;
        raw_mouse.buffer = grown;
        raw_mouse.capacity = size;
    }
    if (SysRawInputRead(handle, raw_mouse.buffer, raw_mouse.capacity) != size) return false;
    RawMouseReport report;
    if (!SysDecodeRawReport(raw_mouse.buffer, size, report)) return false;
    // A report from another kind of device counts as read but changes nothing.
    if (report.type != kRawTypeMouse) return true;
    int32_t m = -1;
    for (int32_t i = 0; i < raw_mouse.raw_mouse_count; ++i) {
        if (raw_mouse.raw_mice[i] == report.device) {
            m = i;
            break;
        }
    }
    if (m < 0) return false;
    // Motion is always taken as relative, and every report moves (zero motion included).
    MoveRawMouse(m, report.last_x, report.last_y);
    // Motion has been applied by now, so button events carry the new position. One report can hold
    // several flags; presses are handled before releases, so a button with both ends up released.
    if (report.button_flags != 0) {
        for (const ButtonFlagCode& p : kPresses)
            if (report.button_flags & p.flag) RawButtonDown(m, p.code);
        for (const ButtonFlagCode& r : kReleases)
            if (report.button_flags & r.flag) RawButtonUp(m, r.code);
    }
    return true;
}

void MoveRawMouse(int32_t m, int32_t dx, int32_t dy) {
    if (!ValidMouse(m)) return;
    const int32_t b = RawMouseBase(m);
    const ProgParams& p = ModuleRecordParams();
    // Negative sizes become 0 because std::clamp needs its lower bound not to exceed the upper.
    // The upper bound is inclusive: at width 640, 630 + 20 gives 640.
    const int32_t width = std::max(p.width, 0), height = std::max(p.height, 0);
    input_state[b + kOffsetMotion] = 3;
    // Deliberate: docs/deliberate-behaviours.md#raw-mice-edge
    // Summed in 64 bits: a large motion cannot wrap around before the clamp.
    input_state[b + kOffsetX] = static_cast<int32_t>(std::clamp<int64_t>(int64_t{input_state[b + kOffsetX]} + dx, 0, width));
    input_state[b + kOffsetY] = static_cast<int32_t>(std::clamp<int64_t>(int64_t{input_state[b + kOffsetY]} + dy, 0, height));
    input_value[b + kOffsetX] = std::clamp(input_value[b + kOffsetX] + static_cast<float>(dx), 0.0f, static_cast<float>(width));
    input_value[b + kOffsetY] = std::clamp(input_value[b + kOffsetY] + static_cast<float>(dy), 0.0f, static_cast<float>(height));
    SendRawEvent(QUO_EV_POINTER_MOVE, m, 0);
}

void RawButtonDown(int32_t m, int32_t code) {
    if (!ValidMouse(m) || code < kButtonFirst || code > kButtonLast) return;
    // 3 sets bit 0, which ReadKey clears after one read, and bit 1, which stays until the release:
    // successive reads give 3, then 2.
    input_state[code + kRawMouseBlock * (m + 1)] = 3;
    // The events carry the unshifted button code, unlike the table index; the receiver tells mice
    // apart by param.
    SendRawEvent(QUO_EV_BUTTON_DOWN_AGAIN, m, code);
    SendRawEvent(QUO_EV_BUTTON_DOWN, m, code);
}

void RawButtonUp(int32_t m, int32_t code) {
    if (!ValidMouse(m) || code < kButtonFirst || code > kButtonLast) return;
    input_state[code + kRawMouseBlock * (m + 1)] = 0;
    SendRawEvent(QUO_EV_BUTTON_UP, m, code);
}

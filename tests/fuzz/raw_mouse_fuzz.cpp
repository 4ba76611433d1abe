// Fuzz target: raw-mouse event streams. Kernel input events of four mice are gathered
// into reports, encoded and decoded as raw input bytes, posted as raw input messages
// and handled by the window procedure, which moves each mouse's input codes and sends
// the module its events. Also the decoder fed the input's bytes as a report.
// Input: records of 9 bytes: [mouse (bits 0-1; bit 2: drop the batch first)]
// [type u16][code u16][value i32], little-endian.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/host.h"
#include "base/log.h"
#include "input/input.h"
#include "input/raw_mouse.h"
#include "input/window_proc.h"
#include "sys/messages.h"
#include "sys/raw_mouse.h"
#include "sys/raw_mouse_batch.h"

namespace {

constexpr int kMice = 4;
constexpr int32_t kWidth = 320, kHeight = 200;

struct FuzzRig {
    ProgInterface prog{};
    RawMouseDouble devices;
    RawEventBatch batches[kMice];
};

int32_t GameEvent(ProgEvent) { return 0; }

void Check(bool ok) {
    if (!ok) std::abort();
}

FuzzRig& Rig() {
    static FuzzRig rig = [] {
        FuzzRig r;
        AllocateConsoleRing();
        for (int m = 0; m < kMice; ++m) r.devices.devices.push_back({static_cast<uintptr_t>(0x100 + m), kRawTypeMouse});
        r.devices.devices.push_back({0x200, kRawTypeKeyboard});
        SysUseRawMouseDouble(&r.devices);
        return r;
    }();
    return rig;
}

uint32_t Le(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

void Deliver(const RawMouseReport& report) {
    uint8_t bytes[kRawMouseReportBytes];
    SysEncodeRawReport(report, bytes);
    RawMouseReport back;
    Check(SysDecodeRawReport(bytes, sizeof bytes, back));
    Check(back.device == report.device && back.button_flags == report.button_flags && back.last_x == report.last_x &&
          back.last_y == report.last_y);
    SysPostRawMouseReport(back);
    Message m;
    while (SysGetMessage(m)) MainWindowProc(m.id, m.wparam, m.lparam);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzRig& rig = Rig();
    host = HostState{};
    rig.prog = ProgInterface{};
    rig.prog.params.width = kWidth;
    rig.prog.params.height = kHeight;
    rig.prog.params.raw_mouse = 1;
    rig.prog.Event = GameEvent;
    host.prog = &rig.prog;
    host.params = rig.prog.params;
    std::memset(input_state, 0, sizeof input_state);
    std::memset(input_value, 0, sizeof input_value);
    ResetWindowState();
    SysClearMessages();
    ResetRawMouse();
    ResetRawMousePositions();
    host.raw_mouse_available = StartRawMouse() ? 1 : 0;
    for (int m = 0; m < kMice; ++m) {
        RawBatchClear(rig.batches[m]);
        rig.batches[m].device = 0x100 + static_cast<uintptr_t>(m);
    }

    RawMouseReport decoded;
    if (SysDecodeRawReport(data, static_cast<uint32_t>(size), decoded)) Deliver(decoded);

    std::vector<RawMouseReport> reports;
    for (size_t at = 0; at + 9 <= size; at += 9) {
        RawEventBatch& batch = rig.batches[data[at] & 3];
        if (data[at] & 4) RawBatchClear(batch);
        reports.clear();
        RawBatchTake(batch, static_cast<uint16_t>(Le(data + at + 1, 2)), static_cast<uint16_t>(Le(data + at + 3, 2)),
                     static_cast<int32_t>(Le(data + at + 5, 4)), reports);
        for (const RawMouseReport& r : reports) Deliver(r);
    }
    for (int m = 0; m < kMice; ++m) {
        const int32_t x = input_state[RawMouseBase(m)], y = input_state[RawMouseBase(m) + 1];
        Check(x == -1 || (x >= 0 && x <= kWidth));
        Check(y == -1 || (y >= 0 && y <= kHeight));
    }
    AllocateConsoleRing();
    return 0;
}

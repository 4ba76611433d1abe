// The host's process-wide state, the services table and event delivery.
#include "base/host.h"

#include "sys/crash_signal.h"

HostState host;
CoreInterface core_interface;
MixrInterface* mixer = nullptr;
// The outside driver's hooks (quola-run); all null in the plain quola.
HostHooks host_hooks;

extern "C" void Quit(void) { host.quit_requested = 1; }

bool HasEventCallback() { return host.prog && host.prog->Event; }

int32_t SendProgEvent(const ProgEvent& event, int32_t def) {
    if (!HasEventCallback()) return def;
    RunningCallback running("Event");
    return host.prog->Event(event);
}

RunningCallback::RunningCallback(const char* name) : previous_(SysCrashScene().running) {
    SysCrashScene().running = name;
}

RunningCallback::~RunningCallback() { SysCrashScene().running = previous_; }

void BeginFrameNumber() {
    ++host.frame_number;
    SysCrashScene().frame = host.frame_number;
}

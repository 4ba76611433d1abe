// Process-wide host state of the start-up and frame loop; main thread only.
#pragma once
#include <cstdint>
#include "base/frame_timing.h"
#include "quola/core.h"
#include "quola/mixr.h"
#include "quola/prog.h"

struct HostState {
    ProgInterface* prog = nullptr;   // the module's record, null once unloaded
    ProgParams params{};             // the host's copy (may hold forced defaults); written
                                     // only through base/module_params.h
    uint8_t running = 0;
    uint8_t quit_requested = 0;
    uint8_t video_reinitialised = 0;
    uint8_t window_active = 1;
    uint8_t window_shown = 1;
    uint8_t audio_present = 0;
    uint8_t raw_mouse_available = 0;
    float frame_time = 0.0f;         // seconds of the current iteration
    int64_t frame_number = 0;        // Frame calls so far: the frame under way, counted from 1
};
extern HostState host;

// The services table, built once and kept at one address.
extern CoreInterface core_interface;

// The mixer table (never null after BuildCoreInterface).
extern MixrInterface* mixer;

// The quit request (services slot 67): the frame loop ends after this iteration.
extern "C" void Quit(void);

// Names the module callback that runs while the object lives ("Init", "Frame", "Event",
// "Shutdown"; a static text) for the crash report; the previous name comes back after.
class RunningCallback {
public:
    explicit RunningCallback(const char* name);
    ~RunningCallback();
    RunningCallback(const RunningCallback&) = delete;
    RunningCallback& operator=(const RunningCallback&) = delete;

private:
    const char* previous_;
};
// Counts the next Frame call (host.frame_number) and tells the crash report.
void BeginFrameNumber();

// Delivers an event to the module's Event callback; returns def when there is none.
int32_t SendProgEvent(const ProgEvent& event, int32_t def = 0);
// True when the module has an Event callback.
bool HasEventCallback();

// Hooks for a program that drives the host from outside (quola-run: frame capture,
// scripted input, a chosen end). All null or zero in the plain quola, which then runs
// exactly as it would without them. No drawing back-end fills these: a back-end's
// entries are in its record (base/drawing_backend.h).
struct HostHooks {
    // After the module's record is taken, before the host reads its request.
    void (*module_loaded)(ProgInterface* prog) = nullptr;
    // After each RunFrame of the frame loop: the frame is drawn and presented.
    void (*frame_done)() = nullptr;
    // In ShutdownCore once the engine is down, just before the process ends; returns the
    // exit code to end with (the plain host ends with 0).
    int (*before_exit)(int exit_code) = nullptr;
    // Non-zero: every frame is handed this many milliseconds as its elapsed time instead
    // of the measured time (the loop still waits the module's period).
    uint32_t fixed_frame_ms = 0;
    // Non-null: replaces the loop's wait for the end of the period (a driver that runs
    // frames without real time); gets the clock value of the previous frame's start and
    // the period, returns the clock value this frame starts at and the elapsed time.
    FrameWait (*frame_wait)(uint32_t last, int32_t period_ms) = nullptr;
    // True: the mixer starts without its feeding thread; the driver calls MIXR_Update.
    bool mixer_without_thread = false;
};
extern HostHooks host_hooks;

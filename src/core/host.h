// Process-wide host state of the start-up and frame loop; main thread only.
#pragma once
#include <cstdint>
#include "quola/core.h"
#include "quola/mixr.h"
#include "quola/prog.h"

struct HostState {
    ProgInterface* prog = nullptr;   // the module's record, null once unloaded
    ProgParams params{};             // the host's copy (may hold forced defaults)
    uint8_t running = 0;
    uint8_t quit_requested = 0;
    uint8_t video_reinitialised = 0;
    uint8_t window_active = 1;
    uint8_t window_shown = 1;
    uint8_t audio_present = 0;
    uint8_t raw_mouse_available = 0;
    float frame_time = 0.0f;         // seconds of the current iteration
};
extern HostState host;

// The services table, built once and kept at one address.
extern CoreInterface core_interface;

// The mixer table (never null after BuildCoreInterface).
extern MixrInterface* mixer;

// The quit request (services slot 67): the frame loop ends after this iteration.
extern "C" void Quit(void);

// Delivers an event to the module's Event callback; returns def when there is none.
int32_t SendProgEvent(const ProgEvent& event, int32_t def = 0);
// True when the module has an Event callback.
bool HasEventCallback();

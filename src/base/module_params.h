// The game module's parameters and their one owner. They live in two records: the
// module's own (host.prog->params: its requests, and the flags the host reports back to
// it) and the host's copy (host.params: the request as taken at start-up and at each
// ReInitVideo, with the host's forced defaults; the engine reads this one). Every write
// of either goes through these functions; reads go to the records themselves. Before the
// host takes the request, the module and an outside driver may still change it.
#pragma once
#include <cstdint>

#include "quola/prog.h"

// The frame period a module asks for, clamped to 1..500 ms (start-up and hot reload).
// Deliberate: docs/deliberate-behaviours.md#frame-period-once
int32_t ClampedFramePeriod(int32_t period_ms);
// Start-up: the record's period clamped and written back, then the host's copy taken.
void TakeModuleParams(ProgInterface& prog);
// ReInitVideo: the host's copy taken from the record again (the forced defaults go).
void RetakeModuleParams();
// Hot reload: the new record gets the old one's parameters but its own period, clamped.
// Deliberate: docs/deliberate-behaviours.md#reload-keeps-params
void AdoptReloadedParams(ProgInterface& record, const ProgInterface& old);
// The host's copy made usable: an invalid full-screen mode becomes 640x480x32, an
// invalid sound format 44100 Hz with 32 channels; each with its log lines.
void ForceUsableHostParams();

// The module's record when one is loaded, else the host's copy.
ProgParams& ModuleRecordParams();

// Written into both records.
void SetGlActive(uint8_t on);
void ClearUse3d();
void SetDeveloperModeFlag(uint8_t on);
void SetConsoleVisibleFlag(uint8_t on);
void SetRenderTargetsAvailable(uint8_t on);

// Written into the module's record only: the toggle asks for the other mode, which the
// module's next ReInitVideo takes.
void ToggleRequestedWindowed();

// Written into the host's copy only.
// A failed restart goes on in software; the record keeps its request.
void ClearHostUse3d();
// The depth the display device chose.
void SetHostDepth(int32_t bits);
// Sets the host's OpenGL-active flag for a moment (the OpenGL window's creation); returns
// the value it had.
uint8_t ExchangeHostGlActive(uint8_t on);

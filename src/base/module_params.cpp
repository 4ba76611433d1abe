// The one owner of the module's parameters: every write of the module's record and of
// the host's copy.
#include "base/module_params.h"


#include "base/host.h"
#include "base/log.h"

namespace {

constexpr int32_t kShortestPeriodMs = 1;
constexpr int32_t kLongestPeriodMs = 500;

// Exact match against the listed rates, so a value in between such as 32000 is refused rather than
// rounded to a neighbour.
bool ValidAudioRate(int32_t rate) {
    static const int32_t kRates[] = {8000, 11025, 16000, 22050, 44100, 48000};
    for (int32_t r : kRates)
        if (r == rate) return true;
    return false;
}

}  // namespace

int32_t ClampedFramePeriod(int32_t period_ms) {
    if (period_ms < kShortestPeriodMs) return kShortestPeriodMs;
    if (period_ms > kLongestPeriodMs) return kLongestPeriodMs;
    return period_ms;
}

void TakeModuleParams(ProgInterface& prog) {
    // Clamped in the record before the copy, so both records start with the same period: a request
    // of 0 becomes 1 in each.
    prog.params.frame_period_ms = ClampedFramePeriod(prog.params.frame_period_ms);
    host.params = prog.params;
}

void RetakeModuleParams() {
    // The whole struct is replaced, so values written only to the host's copy, such as the depth
    // from SetHostDepth, are lost here.
    if (host.prog) host.params = host.prog->params;
}

void AdoptReloadedParams(ProgInterface& record, const ProgInterface& old) {
    // Read before the next assignment overwrites it: a new record asking for 700 ms ends with 500
    // and the old record's other parameters.
    const int32_t period = ClampedFramePeriod(record.params.frame_period_ms);
    record.params = old.params;
    record.params.frame_period_ms = period;
}

void ForceUsableHostParams() {
    ProgParams& p = host.params;
    // The line stays open so that the mode and the verdict below land on it.
    Log("> video parms: %dx%dx%d ", p.width, p.height, p.bpp);
    Log("%s", p.windowed ? "windowed" : "fullscreen");
    // Size is tested for full screen only, and bpp never decides; yet 0x480x16 full screen becomes
    // 640x480x32, depth included.
    if (!p.windowed && (p.width <= 0 || p.height <= 0)) {
        Log(" ... invalid => forcing ok\n");
        p.width = 640;
        p.height = 480;
        p.bpp = 32;
        p.windowed = 0;
        // This line has no line feed: it runs on into the next log line.
        Log("Prog Video parms: %dx%dx%d fullscreen", p.width, p.height, p.bpp);
    } else {
        Log("\n");
    }
    Log("> audio parms: %dHz stereo output with %d channels", p.audio_rate, p.audio_channels);
    // One bad value replaces both: 22050 Hz with 0 channels becomes 44100 Hz with 32.
    if (p.audio_channels < 1 || !ValidAudioRate(p.audio_rate)) {
        Log(" ... invalid  => forcing ok\n");
        p.audio_rate = 44100;
        p.audio_channels = 32;
        Log("Progs Audio parms: %dHz stereo output with %d channels ... ok\n", p.audio_rate, p.audio_channels);
    } else {
        Log("\n");
    }
}

ProgParams& ModuleRecordParams() { return host.prog ? host.prog->params : host.params; }

void SetGlActive(uint8_t on) {
    host.params.gl_active = on;
    if (host.prog) host.prog->params.gl_active = on;
}

void ClearUse3d() {
    host.params.use_3d = 0;
    if (host.prog) host.prog->params.use_3d = 0;
}

void SetDeveloperModeFlag(uint8_t on) {
    if (host.prog) host.prog->params.developer_mode = on;
    host.params.developer_mode = on;
}

void SetConsoleVisibleFlag(uint8_t on) {
    host.params.console_visible = on;
    if (host.prog) host.prog->params.console_visible = on;
}

void SetRenderTargetsAvailable(uint8_t on) {
    host.params.render_targets_available = on;
    if (host.prog) host.prog->params.render_targets_available = on;
}

void ToggleRequestedWindowed() {
    // Flips the record's own value, not the host's, so two calls before RetakeModuleParams cancel
    // out.
    if (host.prog) host.prog->params.windowed = host.prog->params.windowed ? 0 : 1;
}

void ClearHostUse3d() { host.params.use_3d = 0; }

void SetHostDepth(int32_t bits) { host.params.bpp = bits; }

// The caller can pass the returned value back in to restore the flag; the module's record never
// sees the change.
uint8_t ExchangeHostGlActive(uint8_t on) {
    const uint8_t was = host.params.gl_active;
    host.params.gl_active = on;
    return was;
}

// The host's entry point in a browser page. The page drives the host as an outside
// driver would: the frame wait sleeps through the browser (emscripten_sleep: the page
// keeps drawing and taking input while the game waits), the mixer runs without its
// feeding thread (a thread would need cross-origin isolation headers that most game
// hosts' pages lack) and is updated from the frame wait at the feeding thread's period,
// and every log line also goes to the browser console. The page's script
// (cmake/web/quola_page.js) has made the game folder, the per-user folder and the
// environment from the page's address; it shows the exit status in the page title.
#include <emscripten.h>

#include <cstdint>

#include "base/frame_timing.h"
#include "base/host.h"
#include "base/log.h"
#include "core/startup.h"
#include "sys/clock.h"
#include "sys/fs.h"

namespace {

constexpr uint32_t kMixerUpdateMs = 52;  // the feeding thread's period
constexpr char kGameFolder[] = "/game";  // where the page's data is preloaded

struct PageMixer {
    bool started = false;
    uint32_t next_update = 0;
};
PageMixer page_mixer;

EM_JS(void, ConsoleLine, (const char* line), { console.log(UTF8ToString(line)); });

bool MixerRuns() { return host.audio_present && mixer; }

// One MIXR_Update when its time has come. After a stall (a hidden tab runs no timers)
// the updates start again from now instead of running the missed ones back to back.
void UpdateMixerWhenDue(uint32_t now) {
    if (!MixerRuns()) return;
    if (!page_mixer.started) {
        page_mixer.started = true;
        page_mixer.next_update = now;
    }
    if (static_cast<int32_t>(now - page_mixer.next_update) < 0) return;
    mixer->MIXR_Update();
    page_mixer.next_update += kMixerUpdateMs;
    if (static_cast<int32_t>(now - page_mixer.next_update) >= 0) page_mixer.next_update = now + kMixerUpdateMs;
}

// The frame loop's wait: the same period and elapsed time as the desktop's wait, in
// sleeps that end at the period's end or at the next mixer update, whichever is first.
FrameWait PageFrameWait(uint32_t last, int32_t period_ms) {
    for (;;) {
        const uint32_t now = SysMilliseconds();
        UpdateMixerWhenDue(now);
        const uint32_t elapsed = now - last;  // unsigned: correct across the clock's wrap
        if (static_cast<int64_t>(elapsed) >= period_ms) return {now, elapsed};
        uint32_t until = last + static_cast<uint32_t>(period_ms);
        if (MixerRuns() && static_cast<int32_t>(page_mixer.next_update - until) < 0) until = page_mixer.next_update;
        SysSleep(static_cast<int32_t>(until - now) > 0 ? until - now : 0);
    }
}

}  // namespace

int main() {
    SetLogLineObserver(ConsoleLine);
    host_hooks.frame_wait = PageFrameWait;
    host_hooks.mixer_without_thread = true;
    if (!SysChangeDirectory(kGameFolder)) {
        Log("WARNING: no game folder '%s' in the page\n", kGameFolder);
        return 1;
    }
    return QuolaMain();
}

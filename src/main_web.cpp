// The host's entry point in a browser page. The page drives the host as an outside
// driver would: the frame wait sleeps through the browser (emscripten_sleep: the page
// keeps drawing and taking input while the game waits), the mixer runs without its
// feeding thread (a thread would need cross-origin isolation headers that most game
// hosts' pages lack) and is updated from the frame wait at the feeding thread's period,
// and every log line also goes to the browser console. The page's script
// (cmake/web/quola_page.js) has made the game folder, the per-user folder and the
// environment from the page's address; it shows the exit status in the page title.
// Two settings of the address serve tests, as quola-run's options do on the desktop:
// QUOLA_WEB_FRAME_MS=N hands every frame N milliseconds (the loop still waits its
// period), and QUOLA_WEB_HASH_FRAME=N logs "web frame N: <width>x<height> <hash>" once
// frame N is presented, the hash being FNV-1a 64 over the frame's R, G, B bytes, top row
// first (tests/web/golden_hash.py makes the same hash of a golden picture).
#include <emscripten.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/frame_timing.h"
#include "base/host.h"
#include "base/log.h"
#include "core/startup.h"
#include "sys/clock.h"
#include "sys/fs.h"
#include "video/frame_capture.h"

namespace {

constexpr uint32_t kMixerUpdateMs = 52;  // the feeding thread's period
constexpr char kGameFolder[] = "/game";  // where the page's data is preloaded

struct PageMixer {
    bool started = false;
    uint32_t next_update = 0;
};
PageMixer page_mixer;

struct PageTest {
    int64_t hash_frame = 0;  // 0: no hash
};
PageTest page_test;

EM_JS(void, ConsoleLine, (const char* line), { console.log(UTF8ToString(line)); });

bool MixerRuns() { return host.audio_present && mixer; }

// One MIXR_Update when its time has come. After a stall (a tab in the background has its
// timers slowed to about one a second) the updates start again from now instead of
// running the missed ones back to back.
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

// A whole number from 1 to 100000 in the environment variable, else 0 (logged when set).
int64_t PageSetting(const char* name) {
    const char* text = std::getenv(name);
    if (!text) return 0;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || value < 1 || value > 100000) {
        Log("WARNING: %s='%s' ignored: not a whole number from 1 to 100000\n", name,
            EscapeControlCharacters(text).c_str());
        return 0;
    }
    return value;
}

void HashPresentedFrame() {
    if (host.frame_number != page_test.hash_frame) return;
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    std::string error;
    if (!ReadPresentedFrame(pixels, width, height, error)) {
        Log("web frame %" PRId64 ": no frame: %s\n", host.frame_number, error.c_str());
        return;
    }
    uint64_t hash = 14695981039346656037ull;
    for (const uint32_t word : pixels) {
        for (const int shift : {16, 8, 0}) {
            hash ^= (word >> shift) & 0xFFu;
            hash *= 1099511628211ull;
        }
    }
    Log("web frame %" PRId64 ": %dx%d %016" PRIx64 "\n", host.frame_number, width, height, hash);
}

void ApplyPageTests() {
    host_hooks.fixed_frame_ms = static_cast<uint32_t>(PageSetting("QUOLA_WEB_FRAME_MS"));
    page_test.hash_frame = PageSetting("QUOLA_WEB_HASH_FRAME");
    if (page_test.hash_frame) host_hooks.frame_done = HashPresentedFrame;
}

}  // namespace

int main() {
    SetLogLineObserver(ConsoleLine);
    host_hooks.frame_wait = PageFrameWait;
    host_hooks.mixer_without_thread = true;
    ApplyPageTests();
    if (!SysChangeDirectory(kGameFolder)) {
        Log("WARNING: no game folder '%s' in the page\n", kGameFolder);
        return 1;
    }
    return QuolaMain();
}

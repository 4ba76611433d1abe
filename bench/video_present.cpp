// The whole software presentation of one frame (lock, convert, unlock, copy to the
// window) on the display device SDL gives this process: under SDL's dummy driver a
// 32-bit desktop, under an X server its depth (run it under xvfb-run with
// -screen 0 1920x1080x16 and SDL_VIDEODRIVER=x11 for the 16-bit path). Windowed at
// 640 x 480 and 1920 x 1080, and a 640 x 480 full-screen mode served scaled to the
// desktop. Every frame counts as drawn (as after a game's drawing), so each present
// converts it. Reported per frame, with the depth the back-end chose.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "base/host.h"
#include "base/log.h"
#include "gfx/frame_changes.h"
#include "gfx/gfx_state.h"
#include "video/video_services.h"
#include "video/video_state.h"

namespace {

ProgInterface record;

bool Start(int32_t w, int32_t h, bool windowed) {
    std::memset(&record, 0, sizeof record);
    std::snprintf(record.name, sizeof record.name, "%s", "bench_video_present");
    record.params.width = w;
    record.params.height = h;
    record.params.bpp = 32;
    record.params.windowed = windowed ? 1 : 0;
    host.prog = &record;
    host.params = record.params;
    if (!StartVideo()) return false;
    uint32_t seed = 99;
    for (int32_t i = 0; i < w * h; ++i) {
        seed = seed * 1664525u + 1013904223u;
        gfx.frame_buffer->pixels[i] = seed | 0xFF000000u;
    }
    return true;
}

// The back-end runs on from one call of the benchmark to the next (Google Benchmark
// calls it several times to choose the iterations); it restarts only for a new mode,
// and then as ReInitVideo does, without quitting SDL's video (re-initialising SDL's X11
// driver in one process fails now and then).
struct Running {
    int32_t w = 0, h = 0;
    bool windowed = false, ok = false;
};
Running running;

void BM_PresentFrame(benchmark::State& state) {
    const auto w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    const bool windowed = state.range(2) != 0;
    if (!running.ok || running.w != w || running.h != h || running.windowed != windowed) {
        if (running.ok) TeardownDirectDraw();
        running = Running{w, h, windowed, Start(w, h, windowed)};
        if (!running.ok) {
            for (int i = 0; i < ConsoleCurrentLine(); ++i) std::fprintf(stderr, "%s\n", ConsoleRingLine(i));
            std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
            state.SkipWithError("the video back-end did not start (its log is on standard error)");
            return;
        }
    }
    for (auto _ : state) {
        NoteFrameBufferDrawn();
        PresentSoftwareFrame();
    }
    state.counters["bits"] = host.params.bpp;
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PresentFrame)
    ->ArgNames({"w", "h", "windowed"})
    ->Args({640, 480, 1})
    ->Args({1920, 1080, 1})
    ->Args({640, 480, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    AllocateConsoleRing();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (running.ok) ShutdownVideo();
    benchmark::Shutdown();
    return 0;
}

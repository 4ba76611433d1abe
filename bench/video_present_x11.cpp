// The software presentation of one frame on a real X display, in the two ways SDL can
// show a window's surface: through an OpenGL renderer of its own ("texture": what SDL
// picks by default, on a machine without a GPU Mesa's llvmpipe) and as a plain X11
// shared-memory image ("plain": what the host asks for). Each kind runs in a child
// process of its own (SDL settles the kind once per video start). Windowed at 640 x 480
// and 1920 x 1080 in a window of the frame's size, and 640 x 480 in a window twice its
// size; per frame, with the process's resident memory and thread count. The peer is a
// plain SDL window of the same size whose surface is shown as it is.
//   xvfb-run -a -s "-screen 0 2560x1440x24" build/bin/bench_video_present_x11
// Measured on this machine (Xvfb, llvmpipe, 15 cores under load), per frame, ours / peer:
//   plain:   640 x 480 137 / 86 us; 1920 x 1080 1349 / 634 us; 640 x 480 at 2x 514 / 300 us
//   texture: 640 x 480 2963 / 2156 us; 1920 x 1080 15616 / 13424 us
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "base/config.h"
#include "base/host.h"
#include "base/log.h"
#include "gfx/gfx_state.h"
#include "video/video_services.h"
#include "video/video_state.h"

namespace {

ProgInterface record;

// "VmRSS" (kB) or "Threads" of /proc/self/status.
double StatusValue(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0 && line.size() > std::strlen(key) && line[std::strlen(key)] == ':')
            return std::atof(line.c_str() + std::strlen(key) + 1);
    return 0.0;
}

bool Start(int32_t w, int32_t h, int32_t scale) {
    config.window_scale = scale;  // 1: the window is the frame's size, as the peer's
    std::memset(&record, 0, sizeof record);
    std::snprintf(record.name, sizeof record.name, "%s", "bench_video_present_x11");
    record.params.width = w;
    record.params.height = h;
    record.params.bpp = 32;
    record.params.windowed = 1;
    host.prog = &record;
    host.params = record.params;
    if (!StartVideo()) return false;
    uint32_t seed = 7;
    for (int32_t i = 0; i < w * h; ++i) {
        seed = seed * 1664525u + 1013904223u;
        gfx.frame_buffer->pixels[i] = seed | 0xFF000000u;
    }
    return true;
}

struct Running {
    int32_t w = 0, h = 0, scale = 0;
    bool ok = false;
};
Running running;

void BM_PresentOnX11(benchmark::State& state) {
    const auto w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    const auto scale = static_cast<int32_t>(state.range(2));
    if (!running.ok || running.w != w || running.h != h || running.scale != scale) {
        if (running.ok) TeardownDirectDraw();  // as ReInitVideo does, SDL's video stays up
        running = Running{w, h, scale, Start(w, h, scale)};
        if (!running.ok) {
            state.SkipWithError("the video back-end did not start");
            return;
        }
        PresentSoftwareFrame();  // the first present makes the window's framebuffer
    }
    for (auto _ : state) PresentSoftwareFrame();
    state.counters["rss_mb"] = StatusValue("VmRSS") / 1024.0;
    state.counters["threads"] = StatusValue("Threads");
    state.SetLabel(std::getenv("QUOLA_BENCH_FRAMEBUFFER"));
}

BENCHMARK(BM_PresentOnX11)
    ->ArgNames({"w", "h", "scale"})
    ->Args({640, 480, 1})
    ->Args({1920, 1080, 1})
    ->Args({640, 480, 2})
    ->Unit(benchmark::kMicrosecond);

// The peer: a plain SDL window of the same size whose surface is shown as it is, no
// conversion and no scaling (SDL_UpdateWindowSurface alone).
void BM_PlainWindowSurfaceUpdate(benchmark::State& state) {
    const auto w = static_cast<int>(state.range(0)) * static_cast<int>(state.range(2));
    const auto h = static_cast<int>(state.range(1)) * static_cast<int>(state.range(2));
    SDL_Window* window = SDL_CreateWindow("peer", 0, 0, w, h, SDL_WINDOW_SHOWN);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr) {
        if (window != nullptr) SDL_DestroyWindow(window);
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_FillRect(surface, nullptr, 0x336699u);
    SDL_UpdateWindowSurface(window);
    for (auto _ : state) SDL_UpdateWindowSurface(window);
    SDL_DestroyWindow(window);
    state.SetLabel(std::getenv("QUOLA_BENCH_FRAMEBUFFER"));
}

BENCHMARK(BM_PlainWindowSurfaceUpdate)
    ->ArgNames({"w", "h", "scale"})
    ->Args({640, 480, 1})
    ->Args({1920, 1080, 1})
    ->Args({640, 480, 2})
    ->Unit(benchmark::kMicrosecond);

int RunKind(const char* kind, int argc, char** argv) {
    setenv("QUOLA_BENCH_FRAMEBUFFER", kind, 1);
    // The environment setting outranks the host's default-priority choice.
    setenv("SDL_FRAMEBUFFER_ACCELERATION", std::strcmp(kind, "texture") == 0 ? "1" : "0", 1);
    AllocateConsoleRing();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (running.ok) ShutdownVideo();
    benchmark::Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_video_present_x11 needs an X display (run it under xvfb-run)\n");
        return 0;
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    for (const char* kind : {"texture", "plain"}) {
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) _exit(RunKind(kind, argc, argv));
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::fprintf(stderr, "the %s run failed\n", kind);
    }
    return 0;
}

// The software presentation of one frame on a real X display, in the two ways SDL can
// show a window's surface: through an OpenGL renderer of its own ("texture": what SDL
// picks by default, on a machine without a GPU Mesa's llvmpipe) and as a plain X11
// shared-memory image ("plain": what the host asks for). Each kind runs in a child
// process of its own (SDL settles the kind once per video start). Windowed at 640 x 480
// and 1920 x 1080 in a window of the frame's size, and 640 x 480 in a window twice its
// size; per frame, with the process's resident memory and thread count. Each size twice:
// a frame the game drew ("drawn" 1: converted into the window's pixels and shown) and
// an unchanged one ("drawn" 0: shown again as it is). The peers are a plain SDL window
// of the same size: for a drawn frame it copies a ready frame into its surface (memcpy
// of the rows) and shows it; for an unchanged one it shows its surface as it is.
//   xvfb-run -a -s "-screen 0 2560x1440x24" build/bin/bench_video_present_x11
// Measured on this machine (Xvfb, pinned to two cores with the X server), wall time per
// frame, ours / peer, plain:
//   drawn:     640 x 480 124 / 120 us; 1920 x 1080 1655 / 1237 us; 640 x 480 at 2x 424 / 603 us
//   unchanged: 640 x 480 72.8 / 80.8 us; 1920 x 1080 513 / 538 us; 640 x 480 at 2x 263 / 264 us
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/host.h"
#include "base/log.h"
#include "gfx/frame_changes.h"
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
    const bool drawn = state.range(3) != 0;
    if (!running.ok || running.w != w || running.h != h || running.scale != scale) {
        if (running.ok) TeardownDirectDraw();  // as ReInitVideo does, SDL's video stays up
        running = Running{w, h, scale, Start(w, h, scale)};
        if (!running.ok) {
            state.SkipWithError("the video back-end did not start");
            return;
        }
        PresentSoftwareFrame();  // the first present makes the window's framebuffer
    }
    for (auto _ : state) {
        if (drawn) NoteFrameBufferDrawn();
        PresentSoftwareFrame();
    }
    state.counters["rss_mb"] = StatusValue("VmRSS") / 1024.0;
    state.counters["threads"] = StatusValue("Threads");
    state.SetLabel(std::getenv("QUOLA_BENCH_FRAMEBUFFER"));
}

void PresentRows(benchmark::internal::Benchmark* b) {
    b->ArgNames({"w", "h", "scale", "drawn"});
    for (const int drawn : {1, 0}) {
        b->Args({640, 480, 1, drawn});
        b->Args({1920, 1080, 1, drawn});
        b->Args({640, 480, 2, drawn});
    }
}

BENCHMARK(BM_PresentOnX11)->Apply(PresentRows)->Unit(benchmark::kMicrosecond);

// The peer: a plain SDL window of the same size, no conversion and no scaling. A drawn
// frame is copied into its surface from a ready frame of the surface's size and format
// (memcpy of the rows) and shown; an unchanged one is shown as it is
// (SDL_UpdateWindowSurface alone).
void BM_PlainWindowSurfaceUpdate(benchmark::State& state) {
    const auto w = static_cast<int>(state.range(0)) * static_cast<int>(state.range(2));
    const auto h = static_cast<int>(state.range(1)) * static_cast<int>(state.range(2));
    const bool drawn = state.range(3) != 0;
    SDL_Window* window = SDL_CreateWindow("peer", 0, 0, w, h, SDL_WINDOW_SHOWN);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr) {
        if (window != nullptr) SDL_DestroyWindow(window);
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_FillRect(surface, nullptr, 0x336699u);
    SDL_UpdateWindowSurface(window);
    const size_t row = static_cast<size_t>(w) * surface->format->BytesPerPixel;
    std::vector<uint8_t> ready(row * static_cast<size_t>(h), 0x5A);
    for (auto _ : state) {
        if (drawn) {
            auto* dest = static_cast<uint8_t*>(surface->pixels);
            for (int y = 0; y < h; ++y)
                std::memcpy(dest + static_cast<ptrdiff_t>(y) * surface->pitch, ready.data() + row * static_cast<size_t>(y), row);
        }
        SDL_UpdateWindowSurface(window);
    }
    SDL_DestroyWindow(window);
    state.SetLabel(std::getenv("QUOLA_BENCH_FRAMEBUFFER"));
}

BENCHMARK(BM_PlainWindowSurfaceUpdate)->Apply(PresentRows)->Unit(benchmark::kMicrosecond);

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

// The OpenGL back-end on llvmpipe: bitmap draws per second through the services table
// (immediate mode, one textured quad per draw, as the back-end draws them) for 64 x 64
// and 256 x 256 bitmaps, plain and rotated, and texture uploads per second.
// Each measured batch ends with glFinish and the rates use wall time, so the work of
// the rasteriser's own threads is counted.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/cache_area.h"
#include "base/host.h"
#include "base/log.h"
#include "core/services.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "gl/gl_api.h"
#include "video/video_services.h"

namespace {

constexpr int32_t kScreenW = 640, kScreenH = 480;
constexpr int kDrawsPerBatch = 256;

ProgInterface bench_record{};

// OpenGL started once for the whole run, as the host starts it.
bool StartOpenGL() {
    static bool started = false, ok = false;
    if (started) return ok;
    started = true;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    AllocateConsoleRing();
    BuildCoreInterface();
    std::snprintf(bench_record.name, sizeof bench_record.name, "%s", "bench gl");
    bench_record.params.width = kScreenW;
    bench_record.params.height = kScreenH;
    bench_record.params.bpp = 32;
    bench_record.params.windowed = 1;
    bench_record.params.use_3d = 1;
    bench_record.core = &core_interface;
    host.prog = &bench_record;
    host.params = bench_record.params;
    ok = StartVideo() && host.params.gl_active != 0;
    return ok;
}

Bitmap* Sprite(const char* name, int32_t size) {
    Bitmap* b = core_interface.CreateBitmap(name, size, size, 0);
    for (int32_t i = 0; i < size * size; ++i) b->pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    core_interface.UploadBitmap(b);
    return b;
}

void Draws(benchmark::State& state) {
    if (!StartOpenGL()) {
        state.SkipWithError("OpenGL did not start");
        return;
    }
    const auto size = static_cast<int32_t>(state.range(0));
    const bool rotated = state.range(1) != 0;
    char name[32];
    std::snprintf(name, sizeof name, "sprite %d", size);
    Bitmap* b = Sprite(name, size);
    CoreInterface& t = core_interface;
    t.SetAlpha(1.0f);
    t.SetBlendPreset(0);
    for (auto _ : state) {
        for (int i = 0; i < kDrawsPerBatch; ++i) {
            const int32_t x = (i * 37) % (kScreenW - size), y = (i * 53) % (kScreenH - size);
            if (rotated)
                t.DrawBitmapRotated(b, static_cast<float>(x + size / 2), static_cast<float>(y + size / 2), 0.01f * i);
            else
                t.DrawBitmap(b, x, y);
        }
        gl::Finish();
    }
    state.SetItemsProcessed(state.iterations() * kDrawsPerBatch);
    state.SetLabel(rotated ? "DrawBitmapRotated" : "DrawBitmap");
}
BENCHMARK(Draws)->Args({64, 0})->Args({256, 0})->Args({64, 1})->Args({256, 1})->Unit(benchmark::kMicrosecond)->UseRealTime();

void Uploads(benchmark::State& state) {
    if (!StartOpenGL()) {
        state.SkipWithError("OpenGL did not start");
        return;
    }
    const auto size = static_cast<int32_t>(state.range(0));
    char name[32];
    std::snprintf(name, sizeof name, "upload %d", size);
    Bitmap* b = Sprite(name, size);
    for (auto _ : state) {
        core_interface.UploadBitmap(b);
        gl::Finish();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size) * size * 4);
    state.SetLabel("UploadBitmap");
}
BENCHMARK(Uploads)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

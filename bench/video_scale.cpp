// The software presentation's scaling, in memory: the frame buffer converted and scaled
// in one pass (ScaleFrameInto) beside SDL's own renderer scaling the same frame
// (SDL_RenderCopy on a software renderer, nearest and linear, the frame's upload
// included), 640 x 480 -> 2560 x 1920; and the unscaled 1x path beside today's two
// steps (ConvertFrame into a back surface, then SDL_BlitSurface into the window surface).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sys/frame_placement.h"
#include "video/frame_scale.h"
#include "video/video_state.h"

namespace {

constexpr int32_t kFrameW = 640, kFrameH = 480;

std::vector<uint32_t> Frame() {
    std::vector<uint32_t> frame(static_cast<size_t>(kFrameW) * kFrameH);
    uint32_t seed = 7;
    for (uint32_t& p : frame) {
        seed = seed * 1664525u + 1013904223u;
        p = seed | 0xFF000000u;
    }
    return frame;
}

// Ours: target w x h at the given depth, the frame placed by the mode.
void BM_OnePass(benchmark::State& state) {
    const auto w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    const auto bits = static_cast<int32_t>(state.range(2));
    const auto mode = state.range(3) ? ScaleMode::kFit : ScaleMode::kInteger;
    const std::vector<uint32_t> frame = Frame();
    const int32_t pitch = w * (bits / 8);
    std::vector<uint8_t> target(static_cast<size_t>(pitch) * static_cast<size_t>(h));
    std::vector<uint32_t> scratch;
    const FramePlace place = PlaceFrame(mode, kFrameW, kFrameH, w, h);
    for (auto _ : state) {
        ScaleFrameInto(frame.data(), kFrameW, kFrameH, place, ScaleTarget{target.data(), pitch, w, h, bits}, scratch);
        benchmark::ClobberMemory();
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OnePass)
    ->ArgNames({"w", "h", "bits", "fit"})
    ->Args({2560, 1920, 32, 0})
    ->Args({2560, 1920, 16, 0})
    ->Args({2560, 1920, 32, 1})
    ->Args({640, 480, 32, 0})
    ->Args({700, 520, 32, 0})
    ->Args({640, 481, 32, 0})
    ->Args({641, 480, 32, 0})
    ->Unit(benchmark::kMicrosecond);

// SDL's renderer on a 2560 x 1920 surface: the frame uploaded into a streaming texture and
// copied scaled (nearest or linear) over the whole target.
void BM_SdlRenderCopy(benchmark::State& state) {
    const bool linear = state.range(0) != 0;
    const std::vector<uint32_t> frame = Frame();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 2560, 1920, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                                        kFrameW, kFrameH)
                                    : nullptr;
    if (!texture) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_SetTextureScaleMode(texture, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    for (auto _ : state) {
        SDL_UpdateTexture(texture, nullptr, frame.data(), kFrameW * 4);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        benchmark::ClobberMemory();
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_SdlRenderCopy)->ArgNames({"linear"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Today's 1x path: the frame converted into a back surface, then copied into the window
// surface (both 32 bits here, the desktop's usual depth).
void BM_TwoStepsAt1x(benchmark::State& state) {
    const std::vector<uint32_t> frame = Frame();
    SDL_Surface* back = SDL_CreateRGBSurfaceWithFormat(0, kFrameW, kFrameH, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, kFrameW, kFrameH, 32, SDL_PIXELFORMAT_RGB888);
    for (auto _ : state) {
        ConvertFrame(frame.data(), kFrameW, kFrameH, static_cast<uint8_t*>(back->pixels), back->pitch, 32);
        SDL_BlitSurface(back, nullptr, window, nullptr);
        benchmark::ClobberMemory();
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    SDL_FreeSurface(back);
    SDL_FreeSurface(window);
}
BENCHMARK(BM_TwoStepsAt1x)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

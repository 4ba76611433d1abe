// Frame conversion of the software presentation: the 32-bit frame buffer into a
// 16-bit (5-6-5) or 24-bit (packed B, G, R) surface, and the 32-bit row copy, at
// 640 x 480 and 1920 x 1080, beside SDL_ConvertPixels, SDL_BlitSurface and pixman
// doing the same conversion. Throughput is items_per_second (pixels); after the runs
// the program prints each of ours against the best peer with the goals.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "video/video_state.h"

namespace {

// src is tightly packed, w pixels per row, while a dst row takes pitch bytes. SDL and pixman get
// pointers into both vectors, so neither may be resized while an image built on them is in use.
struct Frame {
    int32_t w, h;
    std::vector<uint32_t> src;
    std::vector<uint8_t> dst;
    int32_t pitch;
};

Frame MakeFrame(int32_t w, int32_t h, int32_t bytes) {
    Frame f{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * static_cast<size_t>(h)), {}, 0};
    // The fixed seed gives every converter the same pixels for a given size, so their rates
    // compare like with like.
    uint32_t seed = 12345;
    for (uint32_t& p : f.src) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is forced to 0xFF, making each pixel opaque for the peers that read it as
        // alpha.
        p = seed | 0xFF000000u;
    }
    // Rounds the row up to a multiple of 4 bytes: 5 pixels of 3 bytes are 15, and (15 + 3) & ~3 is
    // 16. The widths registered below already come out even, 640 x 3 being 1920.
    f.pitch = (w * bytes + 3) & ~3;  // what a locked surface reports
    f.dst.assign(static_cast<size_t>(f.pitch) * static_cast<size_t>(h), 0);
    return f;
}

int32_t Bytes(int32_t bits) { return bits / 8; }

// Runs after the timed loop. Counting pixels as items produces the items_per_second counter that
// SummaryReporter picks up.
void Finish(benchmark::State& state, const Frame& f) {
    state.SetItemsProcessed(state.iterations() * f.w * f.h);
    benchmark::DoNotOptimize(f.dst.data());
}

void BM_Quola(benchmark::State& state) {
    const int32_t bits = static_cast<int32_t>(state.range(2));
    Frame f = MakeFrame(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)), Bytes(bits));
    for (auto _ : state) {
        ConvertFrame(f.src.data(), f.w, f.h, f.dst.data(), f.pitch, bits);
        benchmark::ClobberMemory();
    }
    Finish(state, f);
}

// Despite its name, RGB888 is SDL's 32-bit format with an unused top byte; BGR24 is the packed
// three-byte one, stored B, G, R.
Uint32 SdlFormat(int32_t bits) {
    return bits == 16 ? SDL_PIXELFORMAT_RGB565 : bits == 24 ? SDL_PIXELFORMAT_BGR24 : SDL_PIXELFORMAT_RGB888;
}

void BM_SdlConvertPixels(benchmark::State& state) {
    const int32_t bits = static_cast<int32_t>(state.range(2));
    Frame f = MakeFrame(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)), Bytes(bits));
    for (auto _ : state) {
        SDL_ConvertPixels(f.w, f.h, SDL_PIXELFORMAT_ARGB8888, f.src.data(), f.w * 4, SdlFormat(bits), f.dst.data(),
                          f.pitch);
        benchmark::ClobberMemory();
    }
    Finish(state, f);
}

void BM_SdlBlitSurface(benchmark::State& state) {
    const int32_t bits = static_cast<int32_t>(state.range(2));
    Frame f = MakeFrame(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)), Bytes(bits));
    // Both surfaces wrap the vectors' memory without copying it, so f must outlive them and
    // SDL_FreeSurface leaves the pixels alone.
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(f.src.data(), f.w, f.h, 32, f.w * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(f.dst.data(), f.w, f.h, bits, f.pitch, SdlFormat(bits));
    // SDL turns blending on for a surface whose format has alpha; without this line the blit would
    // blend instead of converting.
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    for (auto _ : state) {
        SDL_BlitSurface(src, nullptr, dst, nullptr);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    Finish(state, f);
}

void BM_Pixman(benchmark::State& state) {
    const int32_t bits = static_cast<int32_t>(state.range(2));
    Frame f = MakeFrame(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)), Bytes(bits));
    // pixman's r8g8b8 is stored as B, G, R bytes on a little-endian machine: our 24-bit layout.
    const pixman_format_code_t format = bits == 16 ? PIXMAN_r5g6b5 : bits == 24 ? PIXMAN_r8g8b8 : PIXMAN_x8r8g8b8;
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, f.w, f.h, f.src.data(), f.w * 4);
    // pixman wants the stride in bytes and a multiple of 4, which the rounding in MakeFrame
    // ensures.
    pixman_image_t* dst =
        pixman_image_create_bits(format, f.w, f.h, reinterpret_cast<uint32_t*>(f.dst.data()), f.pitch);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, f.w, f.h);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    Finish(state, f);
}

// The argument order is what the benchmarks read as range(0), range(1) and range(2). The names
// become part of each run's name, as in "BM_Quola/w:640/h:480/bits:16", which main rebuilds to
// find the rates.
void Sizes(benchmark::internal::Benchmark* b) {
    for (int bits : {16, 24, 32})
        for (auto [w, h] : {std::pair{640, 480}, std::pair{1920, 1080}}) b->Args({w, h, bits});
    b->ArgNames({"w", "h", "bits"});
}

BENCHMARK(BM_Quola)->Apply(Sizes);
BENCHMARK(BM_SdlConvertPixels)->Apply(Sizes);
BENCHMARK(BM_SdlBlitSurface)->Apply(Sizes);
BENCHMARK(BM_Pixman)->Apply(Sizes);

// Collects pixels per second by run name for the summary: the median when repetitions
// are asked for, else the single run. Colours only on a terminal.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const auto it = r.counters.find("items_per_second");
            if (it == r.counters.end()) continue;
            const std::string name = r.run_name.str();
            // With repetitions the first one is stored, later ones are skipped, and the median
            // then overwrites it, since run_name carries no aggregate suffix.
            if (r.aggregate_name == "median" || (r.run_type == Run::RT_Iteration && !rate.count(name)))
                rate[name] = it->second;
        }
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rate;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMpix/s, ours against the best peer (goal: 16 bits >= 1x, 24 bits >= 2x):\n");
    // These sizes and depths must match those in Sizes, or a combination is missing from the
    // summary.
    for (int bits : {16, 24, 32})
        for (auto [w, h] : {std::pair{640, 480}, std::pair{1920, 1080}}) {
            char args[64];
            // Has to equal the suffix the library builds from ArgNames; an option that extends the
            // run name, such as UseRealTime, would make each lookup miss.
            std::snprintf(args, sizeof args, "/w:%d/h:%d/bits:%d", w, h, bits);
            // Gives millions of pixels per second, or 0 for a run that left no rate, for instance
            // one filtered out on the command line.
            auto get = [&](const char* name) {
                const auto it = reporter.rate.find(std::string(name) + args);
                return it == reporter.rate.end() ? 0.0 : it->second / 1e6;
            };
            const double ours = get("BM_Quola"), sdl = get("BM_SdlConvertPixels"), blit = get("BM_SdlBlitSurface"),
                         pix = get("BM_Pixman");
            if (ours == 0.0) continue;
            // The ratio is taken against the fastest peer: ours at 3000 with peers at 1000, 1500
            // and 1200 prints 2.00. With no peer measured it prints 0.00 rather than dividing by
            // zero.
            double best = sdl > blit ? sdl : blit;
            best = best > pix ? best : pix;
            std::printf("  %4dx%-4d %2d bits: quola %7.0f  SDL_ConvertPixels %7.0f  SDL_BlitSurface %7.0f  pixman %7.0f"
                        "  ratio %.2f\n",
                        w, h, bits, ours, sdl, blit, pix, best > 0 ? ours / best : 0.0);
        }
    benchmark::Shutdown();
    return 0;
}

// The span routines side by side with memcpy, SDL2's blits and pixman's composites:
// a 256 x 256 sprite onto a 1920 x 1080 target and a full 640 x 480 draw, in
// megapixels per second, followed by the table of target ratios.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/cache_area.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "sys/cpu.h"

namespace {

// Each routine of the program is timed on the same two scenes beside a library call that does
// comparable work. Every benchmark function builds its own pixel buffers, sets up its state
// outside the timed loop, draws repeatedly at the scene's position and reports megapixels per
// second. The entry point registers all combinations under names made of scene, operation and
// variant. A console reporter stores the rates under those names, and the closing table looks them
// up again, so a renamed benchmark has to be renamed in the table too.
struct Scene {
    int tw, th, sw, sh, x, y;
};
// Both rectangles lie wholly inside their targets (100 + 256 = 356 at most), which the unclipped
// row copy in Memcpy relies on. The order matches kSceneNames.
const Scene kScenes[2] = {{1920, 1080, 256, 256, 100, 100}, {640, 480, 640, 480, 0, 0}};
const char* const kSceneNames[2] = {"sprite", "full"};

// The bitmaps hold raw pointers into the vectors of the same object. A copied Buffers would still
// point at the original's pixels, so it is built in place and not copied.
struct Buffers {
    std::vector<uint32_t> target, sprite, opaque;
    Bitmap t{}, s{}, o{};
    explicit Buffers(const Scene& sc) {
        target.assign(size_t(sc.tw) * sc.th, 0xFF204060u);
        sprite.resize(size_t(sc.sw) * sc.sh);
        opaque.resize(sprite.size());
        // A fixed seed gives every benchmark the same pixels, so the rates compare like with like.
        // The unsigned multiplication wraps by definition.
        uint32_t seed = 7;
        for (size_t i = 0; i < sprite.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            sprite[i] = seed;  // mixed alphas
            // Same colours as the sprite with alpha forced to 255, for the operations that read no
            // per-pixel alpha.
            opaque[i] = seed | 0xFF000000u;
        }
        auto bind = [](Bitmap& b, std::vector<uint32_t>& px, int w, int h, uint8_t alpha) {
            b.width = w;
            b.height = h;
            b.pixels = px.data();
            b.has_alpha = alpha;
        };
        // Binding comes after the vectors have their final size, because a later resize could move
        // the storage and leave the bitmaps dangling.
        bind(t, target, sc.tw, sc.th, 0);
        bind(s, sprite, sc.sw, sc.sh, 1);
        bind(o, opaque, sc.sw, sc.sh, 0);
    }
};

// The values index kOpNames, and main walks from kCopy to kFillBlend, so a new operation needs a
// name at the same position and must stay inside that range.
enum Op { kCopy, kBlendAlpha, kBlendGlobal, kAddAlpha, kAdd, kAlphaTest, kFillBlend };
const char* const kOpNames[] = {"Copy", "Blend", "BlendGlobal", "AddAlpha", "Add", "AlphaTest", "FillRect"};

void SetRate(benchmark::State& state, const Scene& sc) {
    // The library multiplies this by the iteration count and divides by the time. A sprite is
    // 0.065536 megapixels, so 1000 draws in 10 ms show as about 6554 Mpix/s.
    state.counters["Mpix/s"] = benchmark::Counter(double(sc.sw) * sc.sh * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void Ours(benchmark::State& state, Op op, bool simd, int scene) {
    const Scene& sc = kScenes[scene];
    Buffers b(sc);
    const uint32_t best = SysCpuFeatures();
    // The alpha test is the span table's entry of a processor without MMX.
    const uint32_t features = (op == kAlphaTest ? 0u : kCpuMmx) | (simd ? (best & ~kCpuMmx) : 0u);
    // The scalar variant passes just the MMX bit, or 0 for the alpha test; the SIMD variant adds
    // the processor's other features. The table is global state, so each run selects it anew
    // before drawing and does not inherit the previous run's choice.
    InitSpanTableWithFeatures(features);
    // The global state now points at a local object, hence the reset to null before this function
    // returns.
    gfx.render_target = &b.t;
    Bitmap* src = &b.s;
    float alpha = 1.0f;
    switch (op) {
        case kCopy: SetBlendMode(1, 0); src = &b.o; break;
        case kBlendAlpha: SetBlendMode(2, 4); break;
        case kBlendGlobal: SetBlendMode(2, 4); src = &b.o; alpha = 0.5f; break;
        case kAddAlpha: SetBlendMode(2, 1); break;
        case kAdd: SetBlendMode(1, 1); break;
        // Blend mode and alpha equal those of kBlendGlobal. What differs is the sprite with its
        // own alphas and the span table chosen above without the MMX bit.
        case kAlphaTest: SetBlendMode(2, 4); alpha = 0.5f; break;
        case kFillBlend: SetBlendMode(2, 4); alpha = 0.5f; break;
    }
    SetAlpha(alpha);
    SetColor(0.8f, 0.4f, 0.2f);
    for (auto _ : state) {
        if (op == kFillBlend)
            FillRect(sc.x, sc.y, sc.sw, sc.sh);
        else
            DrawBitmap(src, sc.x, sc.y);
        // Makes the compiler treat the pixels as read, so the drawing cannot be dropped as unused.
        benchmark::ClobberMemory();
    }
    SetRate(state, sc);
    gfx.render_target = nullptr;
}

void Memcpy(benchmark::State& state, int scene) {
    const Scene& sc = kScenes[scene];
    Buffers b(sc);
    for (auto _ : state) {
        // Rows are copied one by one because the target may be wider than the sprite. In the
        // sprite scene the first row starts at pixel 100 * 1920 + 100 = 192100.
        for (int y = 0; y < sc.sh; ++y)
            std::memcpy(&b.target[size_t(sc.y + y) * sc.tw + sc.x], &b.opaque[size_t(y) * sc.sw], size_t(sc.sw) * 4);
        benchmark::ClobberMemory();
    }
    SetRate(state, sc);
}

// Indexes kSdlNames, and main loops from the first value to the last, so both lists change
// together.
enum SdlMode { kSdlNone, kSdlBlend, kSdlBlendMod, kSdlAdd };
const char* const kSdlNames[] = {"NONE", "BLEND", "BLEND_alphamod", "ADD"};

void Sdl(benchmark::State& state, SdlMode mode, int scene) {
    const Scene& sc = kScenes[scene];
    Buffers b(sc);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(b.target.data(), sc.tw, sc.th, 32, sc.tw * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
    // The plain copy and the alpha-modulated blend take the opaque pixels, as kCopy and
    // kBlendGlobal do in Ours; the other modes take the mixed alphas.
    void* px = (mode == kSdlBlendMod || mode == kSdlNone) ? b.opaque.data() : b.sprite.data();
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(px, sc.sw, sc.sh, 32, sc.sw * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(src, mode == kSdlNone ? SDL_BLENDMODE_NONE
                                 : mode == kSdlAdd ? SDL_BLENDMODE_ADD
                                                   : SDL_BLENDMODE_BLEND);
    // 128 of 255 is close to the 0.5 that the global blend uses.
    if (mode == kSdlBlendMod) SDL_SetSurfaceAlphaMod(src, 128);
    SDL_Rect where{sc.x, sc.y, sc.sw, sc.sh};
    for (auto _ : state) {
        // SDL_BlitSurface writes the clipped rectangle back into its destination argument, so each
        // blit gets a fresh copy.
        SDL_Rect r = where;
        SDL_BlitSurface(src, nullptr, dst, &r);
        benchmark::ClobberMemory();
    }
    SetRate(state, sc);
    // These surfaces were made around existing memory. Freeing them releases the surface objects
    // and leaves the pixels to the vectors in b.
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

// Indexes kPixNames in the same order; main relies on kPixSrc being first and kPixAdd last.
enum PixOp { kPixSrc, kPixOver, kPixOverMask, kPixAdd };
const char* const kPixNames[] = {"SRC", "OVER", "OVER_solid_mask", "ADD"};

void Pixman(benchmark::State& state, PixOp op, int scene) {
    const Scene& sc = kScenes[scene];
    Buffers b(sc);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, sc.tw, sc.th, b.target.data(), sc.tw * 4);
    uint32_t* spx = op == kPixSrc || op == kPixOverMask ? b.opaque.data() : b.sprite.data();
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, sc.sw, sc.sh, spx, sc.sw * 4);
    // 0x8000 of 0xFFFF is about one half. As a solid mask it scales the opaque source the way a
    // global alpha does.
    pixman_color_t half{0x8000, 0x8000, 0x8000, 0x8000};
    pixman_image_t* mask = op == kPixOverMask ? pixman_image_create_solid_fill(&half) : nullptr;
    // The masked variant shares OVER with the plain one; only the mask image tells them apart.
    const pixman_op_t pop = op == kPixSrc ? PIXMAN_OP_SRC : op == kPixAdd ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
    for (auto _ : state) {
        pixman_image_composite32(pop, src, mask, dst, 0, 0, 0, 0, sc.x, sc.y, sc.sw, sc.sh);
        benchmark::ClobberMemory();
    }
    SetRate(state, sc);
    // The mask exists in one mode only. Unreferencing the images does not free the pixels, which
    // the vectors own.
    if (mask) pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// Keeps each run's megapixel rate for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;
    // Rates are filed under the run name without any aggregate suffix, so a median lands on the
    // same key as its single runs. With repetitions of 900, 1000 and 1100 the first stores 900 and
    // the median replaces it with 1000. Runs without an "Mpix/s" counter are passed over here but
    // still printed by the base class.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("Mpix/s");
            if (it == r.counters.end()) continue;
            // The median when repetitions are asked for, else the single run.
            const std::string name = r.run_name.str();
            if (r.aggregate_name == "median" || (r.aggregate_name.empty() && !rates.count(name)))
                rates[name] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintRatios(const std::map<std::string, double>& rates) {
    // A name that did not run, for example because of a filter, yields 0 instead of an error.
    auto rate = [&](const std::string& name) {
        auto it = rates.find(name);
        return it == rates.end() ? 0.0 : it->second;
    };
    struct Target {
        const char* ours;
        const char* ref;
        double goal;
    };
    // One routine can appear several times, once for each reference it is measured against. Both
    // strings must equal registered names without the scene prefix.
    const Target targets[] = {
        {"Copy/simd", "memcpy_rows", 0.9},         {"Blend/simd", "pixman/OVER", 1.5},
        {"Blend/simd", "SDL/BLEND", 4.0},          {"BlendGlobal/simd", "pixman/OVER", 1.5},
        {"BlendGlobal/simd", "SDL/BLEND", 4.0},    {"AddAlpha/simd", "pixman/OVER", 1.5},
        {"AddAlpha/simd", "SDL/ADD", 5.0},         {"Add/simd", "pixman/ADD", 1.0},
        {"AlphaTest/simd", "memcpy_rows", 0.5},
    };
    std::printf("\n%-8s %-18s %-16s %10s %10s %7s %6s %s\n", "scene", "ours", "reference", "ours Mp/s", "ref Mp/s",
                "ratio", "goal", "");
    for (int scene = 0; scene < 2; ++scene) {
        for (const Target& t : targets) {
            const std::string prefix = std::string(kSceneNames[scene]) + "/";
            const double a = rate(prefix + t.ours), b = rate(prefix + t.ref);
            // The test avoids dividing by zero. Rates of 3000 against 2000 give 1.5, which just
            // meets a goal of 1.5; a missing rate on either side gives 0 and prints as missed.
            const double ratio = b > 0 ? a / b : 0;
            std::printf("%-8s %-18s %-16s %10.0f %10.0f %7.2f %6.1f %s\n", kSceneNames[scene], t.ours, t.ref, a, b,
                        ratio, t.goal, ratio >= t.goal ? "met" : "MISSED");
        }
    }
    const uint32_t f = SysCpuFeatures();
    // Uses the feature mask of the SIMD alpha test, so the name shown belongs to the kernels
    // chosen without the MMX bit.
    std::printf("kernels: %s\n", SelectSpanKernels(f & ~kCpuMmx).name);
}

}  // namespace

void RegisterTextBenchmark();

int main(int argc, char** argv) {
    // Tells SDL that the program supplies its own entry point.
    SDL_SetMainReady();
    for (int scene = 0; scene < 2; ++scene) {
        // Builds names such as "sprite/Copy/simd", the keys that PrintRatios later looks up.
        const std::string p = std::string(kSceneNames[scene]) + "/";
        for (int op = kCopy; op <= kFillBlend; ++op)
            for (bool simd : {true, false})
                benchmark::RegisterBenchmark((p + kOpNames[op] + (simd ? "/simd" : "/scalar")).c_str(), Ours,
                                             static_cast<Op>(op), simd, scene);
        benchmark::RegisterBenchmark((p + "memcpy_rows").c_str(), Memcpy, scene);
        for (int m = kSdlNone; m <= kSdlAdd; ++m)
            benchmark::RegisterBenchmark((p + "SDL/" + kSdlNames[m]).c_str(), Sdl, static_cast<SdlMode>(m), scene);
        for (int m = kPixSrc; m <= kPixAdd; ++m)
            benchmark::RegisterBenchmark((p + "pixman/" + kPixNames[m]).c_str(), Pixman, static_cast<PixOp>(m), scene);
    }
    RegisterTextBenchmark();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The table has to wait until the run is over, since the reporter fills its map as results
    // arrive.
    PrintRatios(reporter.rates);
    benchmark::Shutdown();
    return 0;
}

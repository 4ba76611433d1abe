// The span routines side by side with memcpy, SDL2's blits and pixman's composites:
// a 256 x 256 sprite onto a 1920 x 1080 target and a full 640 x 480 draw, in
// megapixels per second, followed by the table of ratios. The alpha modes run on two
// sprites: random alpha (no fast path for anyone) and an anti-aliased disc (alpha 0 or
// 255 except a 2-pixel edge, where fast paths fire). Each mode meets its true peer:
// Blend pixman OVER (on premultiplied copies of the same pixels), BlendGlobal (alpha 0.5)
// pixman OVER with a solid 0.5 mask, AddAlpha pixman ADD of the colour through an a8 mask
// of the alpha (the same arithmetic, d + s * alpha). The per-pixel alpha draws are also
// timed beside memcpy in alternating rounds over the same buffers (..._beside_memcpy).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/cache_area.h"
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

enum Sprite { kRandom, kDisc };
const char* const kSpriteNames[2] = {"random", "disc"};

// Colour bytes times alpha / 255, rounded: the premultiplied form pixman composites.
uint32_t Premultiply(uint32_t p) {
    const uint32_t a = p >> 24;
    uint32_t out = p & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) out |= ((((p >> shift) & 0xFFu) * a + 127) / 255) << shift;
    return out;
}

struct Buffers {
    std::vector<uint32_t> target, sprite, opaque, pre;
    std::vector<uint8_t> mask8;  // the sprite's alpha bytes, an a8 mask for pixman
    Bitmap t{}, s{}, o{};
    Buffers(const Scene& sc, Sprite kind) {
        target.assign(size_t(sc.tw) * sc.th, 0xFF204060u);
        sprite.resize(size_t(sc.sw) * sc.sh);
        opaque.resize(sprite.size());
        pre.resize(sprite.size());
        mask8.resize(sprite.size());
        uint32_t seed = 7;
        const double cx = sc.sw / 2.0, cy = sc.sh / 2.0, r = std::min(sc.sw, sc.sh) / 2.0 - 4;
        for (int y = 0; y < sc.sh; ++y) {
            for (int x = 0; x < sc.sw; ++x) {
                const size_t i = size_t(y) * sc.sw + x;
                seed = seed * 1664525u + 1013904223u;
                uint32_t alpha = seed >> 24;  // random alpha
                if (kind == kDisc) {
                    // 255 inside, 0 outside, a ramp over the 2 pixels of the rim
                    const double dist = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                    const double cover = std::clamp((r + 1.0 - dist) / 2.0, 0.0, 1.0);
                    alpha = static_cast<uint32_t>(std::lround(cover * 255));
                }
                sprite[i] = (seed & 0x00FFFFFFu) | alpha << 24;
                opaque[i] = seed | 0xFF000000u;
                pre[i] = Premultiply(sprite[i]);
                mask8[i] = static_cast<uint8_t>(alpha);
            }
        }
        auto bind = [](Bitmap& b, std::vector<uint32_t>& px, int w, int h, uint8_t alpha) {
            b.width = w;
            b.height = h;
            b.pixels = px.data();
            b.has_alpha = alpha;
        };
        bind(t, target, sc.tw, sc.th, 0);
        bind(s, sprite, sc.sw, sc.sh, 1);
        bind(o, opaque, sc.sw, sc.sh, 0);
    }
};

enum Op { kCopy, kBlend, kBlendGlobal, kAddAlpha, kAdd, kAlphaTest, kFillBlend };
const char* const kOpNames[] = {"Copy", "Blend", "BlendGlobal", "AddAlpha", "Add", "AlphaTest", "FillRect"};
// The modes whose result depends on the sprite's alpha run on both sprites.
bool PerSprite(Op op) { return op == kBlend || op == kBlendGlobal || op == kAddAlpha || op == kAlphaTest; }

void SetRate(benchmark::State& state, const Scene& sc) {
    // The library multiplies this by the iteration count and divides by the time. A sprite is
    // 0.065536 megapixels, so 1000 draws in 10 ms show as about 6554 Mpix/s.
    state.counters["Mpix/s"] = benchmark::Counter(double(sc.sw) * sc.sh * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void Ours(benchmark::State& state, Op op, bool simd, int scene, Sprite kind) {
    const Scene& sc = kScenes[scene];
    Buffers b(sc, kind);
    const uint32_t best = SysCpuFeatures();
    // The alpha test is the span table's entry of a processor without MMX.
    const uint32_t features = (op == kAlphaTest ? 0u : kCpuMmx) | (simd ? (best & ~kCpuMmx) : 0u);
    InitSpanTableWithFeatures(features);
    gfx.render_target = &b.t;
    Bitmap* src = &b.s;
    float alpha = 1.0f;
    switch (op) {
        case kCopy: SetBlendMode(1, 0); src = &b.o; break;
        case kBlend: SetBlendMode(2, 4); break;
        case kBlendGlobal: SetBlendMode(2, 4); alpha = 0.5f; break;
        case kAddAlpha: SetBlendMode(2, 1); break;
        case kAdd: SetBlendMode(1, 1); src = &b.o; break;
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
        benchmark::ClobberMemory();
    }
    SetRate(state, sc);
    gfx.render_target = nullptr;
}

// The peer: memcpy of the sprite's rows into the rows the draws write.
void CopySpriteRows(const Scene& sc, Buffers& b) {
    for (int y = 0; y < sc.sh; ++y)
        std::memcpy(&b.target[size_t(sc.y + y) * sc.tw + sc.x], &b.opaque[size_t(y) * sc.sw], size_t(sc.sw) * 4);
}

void Memcpy(benchmark::State& state, int scene) {
    const Scene& sc = kScenes[scene];
    Buffers b(sc, kRandom);
    for (auto _ : state) {
        CopySpriteRows(sc, b);
        benchmark::ClobberMemory();
    }
    SetRate(state, sc);
}

// A per-pixel alpha draw and memcpy over the same rows of the same buffers, in
// alternating rounds: each iteration times one draw and one memcpy of the sprite's rows
// (which goes first alternates, so neither always finds the other's data in the cache).
// The separate rows above are measured one after the other, each on its own buffers,
// whose places (and so the alignment of the target's rows) differ from run to run.
// Counters: the two medians in microseconds and as rates, and memcpy's median time over
// the draw's, the throughput ratio the goal is set for.
const std::string kBesideSuffix = "_beside_memcpy";

void BesideMemcpy(benchmark::State& state, Op op, Sprite kind) {
    const Scene& sc = kScenes[0];
    Buffers b(sc, kind);
    InitSpanTableWithFeatures(kCpuMmx | SysCpuFeatures());
    gfx.render_target = &b.t;
    SetBlendMode(2, op == kAddAlpha ? 1 : 4);
    SetAlpha(1.0f);
    auto draw = [&] { DrawBitmap(&b.s, sc.x, sc.y); };
    auto copy = [&] { CopySpriteRows(sc, b); };
    std::vector<double> draw_ns, copy_ns;
    auto timed = [](auto& f, std::vector<double>& into) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        benchmark::ClobberMemory();
        into.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count());
    };
    bool draw_first = true;
    for (auto _ : state) {
        if (draw_first) {
            timed(draw, draw_ns);
            timed(copy, copy_ns);
        } else {
            timed(copy, copy_ns);
            timed(draw, draw_ns);
        }
        draw_first = !draw_first;
    }
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const double draw_median = median(draw_ns), copy_median = median(copy_ns);
    state.counters["draw_us"] = draw_median * 1e-3;
    state.counters["memcpy_us"] = copy_median * 1e-3;
    state.counters["ratio"] = copy_median / draw_median;
    const double pixels = double(sc.sw) * sc.sh;
    state.counters["draw_mpix_s"] = pixels / draw_median * 1e3;
    state.counters["memcpy_mpix_s"] = pixels / copy_median * 1e3;
    gfx.render_target = nullptr;
}

// Indexes kSdlNames, and main loops from the first value to the last, so both lists change
// together.
enum SdlMode { kSdlNone, kSdlBlend, kSdlBlendMod, kSdlAdd };
const char* const kSdlNames[] = {"NONE", "BLEND", "BLEND_alphamod", "ADD"};

void Sdl(benchmark::State& state, SdlMode mode, int scene, Sprite kind) {
    const Scene& sc = kScenes[scene];
    Buffers b(sc, kind);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(b.target.data(), sc.tw, sc.th, 32, sc.tw * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
    void* px = mode == kSdlNone ? b.opaque.data() : b.sprite.data();
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(px, sc.sw, sc.sh, 32, sc.sw * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(src, mode == kSdlNone ? SDL_BLENDMODE_NONE
                                 : mode == kSdlAdd ? SDL_BLENDMODE_ADD
                                                   : SDL_BLENDMODE_BLEND);
    if (mode == kSdlBlendMod) SDL_SetSurfaceAlphaMod(src, 128);
    SDL_Rect where{sc.x, sc.y, sc.sw, sc.sh};
    for (auto _ : state) {
        SDL_Rect r = where;
        SDL_BlitSurface(src, nullptr, dst, &r);
        benchmark::ClobberMemory();
    }
    SetRate(state, sc);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

// ADD_a8_mask: the sprite's colour (its alpha byte ignored) added through an a8 mask of
// its alpha, d + s * alpha: AddAlpha's arithmetic.
enum PixOp { kPixSrc, kPixOver, kPixOverMask, kPixAdd, kPixAddOpaque, kPixAddMask };
const char* const kPixNames[] = {"SRC", "OVER", "OVER_solid_mask", "ADD", "ADD_opaque", "ADD_a8_mask"};
// The modes whose source has an alpha channel run on both sprites.
bool PerSprite(PixOp op) { return op == kPixOver || op == kPixOverMask || op == kPixAdd || op == kPixAddMask; }

void Pixman(benchmark::State& state, PixOp op, int scene, Sprite kind) {
    const Scene& sc = kScenes[scene];
    Buffers b(sc, kind);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, sc.tw, sc.th, b.target.data(), sc.tw * 4);
    uint32_t* spx = op == kPixSrc || op == kPixAddOpaque ? b.opaque.data() : op == kPixAddMask ? b.sprite.data() : b.pre.data();
    pixman_image_t* src =
        pixman_image_create_bits(op == kPixAddMask ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, sc.sw, sc.sh, spx, sc.sw * 4);
    pixman_color_t half{0x8000, 0x8000, 0x8000, 0x8000};
    pixman_image_t* mask = op == kPixOverMask ? pixman_image_create_solid_fill(&half)
                           : op == kPixAddMask
                               ? pixman_image_create_bits(PIXMAN_a8, sc.sw, sc.sh, reinterpret_cast<uint32_t*>(b.mask8.data()), sc.sw)
                               : nullptr;
    const pixman_op_t pop = op == kPixSrc                                                ? PIXMAN_OP_SRC
                            : op == kPixAdd || op == kPixAddOpaque || op == kPixAddMask ? PIXMAN_OP_ADD
                                                                                        : PIXMAN_OP_OVER;
    for (auto _ : state) {
        pixman_image_composite32(pop, src, mask, dst, 0, 0, 0, 0, sc.x, sc.y, sc.sw, sc.sh);
        benchmark::ClobberMemory();
    }
    SetRate(state, sc);
    if (mask) pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// Keeps each run's megapixel rate for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal (scripts/bench keeps the output as text).
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    std::map<std::string, double> rates;
    std::map<std::string, double> beside;  // BesideMemcpy's ratios, by name
    // The run's counter, the median when repetitions are asked for, else the single run.
    static void Keep(const Run& r, const char* counter, std::map<std::string, double>& into) {
        auto it = r.counters.find(counter);
        if (it == r.counters.end()) return;
        const std::string name = r.run_name.str();
        if (r.aggregate_name == "median" || (r.aggregate_name.empty() && !into.count(name))) into[name] = it->second;
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            Keep(r, "Mpix/s", rates);
            Keep(r, "ratio", beside);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintRatios(const std::map<std::string, double>& rates, const std::map<std::string, double>& beside) {
    auto rate = [&](const std::string& name) {
        auto it = rates.find(name);
        return it == rates.end() ? 0.0 : it->second;
    };
    struct Target {
        std::string ours, ref;
        double goal;  // 0: compared, no goal set
    };
    std::vector<Target> targets = {{"Copy/simd", "memcpy_rows", 0.9}, {"Copy/simd", "pixman/SRC", 0}};
    for (const char* sp : kSpriteNames) {
        const std::string s = std::string("/") + sp;
        targets.push_back({"Blend" + s + "/simd", "pixman/OVER" + s, 1.5});
        targets.push_back({"Blend" + s + "/simd", "SDL/BLEND" + s, 4.0});
        targets.push_back({"BlendGlobal" + s + "/simd", "pixman/OVER_solid_mask" + s, 1.5});
        targets.push_back({"BlendGlobal" + s + "/simd", "SDL/BLEND_alphamod" + s, 0});
        targets.push_back({"AddAlpha" + s + "/simd", "pixman/ADD_a8_mask" + s, 0});
        targets.push_back({"AddAlpha" + s + "/simd", "SDL/ADD" + s, 5.0});
        targets.push_back({"AlphaTest" + s + "/simd", "memcpy_rows", 0.5});
    }
    for (const char* sp : kSpriteNames) {
        const std::string s = std::string("/") + sp;
        targets.push_back({"Blend" + s + "/simd", "memcpy_rows", 0.6});
        targets.push_back({"AddAlpha" + s + "/simd", "memcpy_rows", 0.6});
    }
    targets.push_back({"Add/simd", "pixman/ADD_opaque", 1.0});
    std::printf("\n%-8s %-22s %-28s %10s %10s %7s %6s %s\n", "scene", "ours", "reference", "ours Mp/s", "ref Mp/s",
                "ratio", "goal", "");
    for (int scene = 0; scene < 2; ++scene) {
        for (const Target& t : targets) {
            const std::string prefix = std::string(kSceneNames[scene]) + "/";
            const double a = rate(prefix + t.ours), b = rate(prefix + t.ref);
            const double ratio = b > 0 ? a / b : 0;
            char goal[16] = "-";
            if (t.goal > 0) std::snprintf(goal, sizeof goal, "%.2f", t.goal);
            std::printf("%-8s %-22s %-28s %10.0f %10.0f %7.2f %6s %s\n", kSceneNames[scene], t.ours.c_str(),
                        t.ref.c_str(), a, b, ratio, goal, t.goal <= 0 ? "" : ratio >= t.goal ? "met" : "MISSED");
        }
    }
    for (const auto& [name, ratio] : beside) {
        const std::string ours = name.substr(name.find('/') + 1, name.size() - name.find('/') - 1 - kBesideSuffix.size());
        std::printf("%-8s %-22s %-28s %10s %10s %7.2f %6.2f %s\n", "sprite", ours.c_str(), "memcpy_rows, interleaved",
                    "-", "-", ratio, 0.6, ratio >= 0.6 ? "met" : "MISSED");
    }
    const uint32_t f = SysCpuFeatures();
    std::printf("kernels: %s\n", SelectSpanKernels(f & ~kCpuMmx).name);
}

}  // namespace

void RegisterTextBenchmark();

int main(int argc, char** argv) {
    SDL_SetMainReady();
    for (int scene = 0; scene < 2; ++scene) {
        const std::string p = std::string(kSceneNames[scene]) + "/";
        for (int op = kCopy; op <= kFillBlend; ++op) {
            for (int kind = kRandom; kind <= kDisc; ++kind) {
                if (kind == kDisc && !PerSprite(static_cast<Op>(op))) continue;
                const std::string name =
                    p + kOpNames[op] + (PerSprite(static_cast<Op>(op)) ? std::string("/") + kSpriteNames[kind] : "");
                for (bool simd : {true, false})
                    benchmark::RegisterBenchmark((name + (simd ? "/simd" : "/scalar")).c_str(), Ours,
                                                 static_cast<Op>(op), simd, scene, static_cast<Sprite>(kind));
            }
        }
        benchmark::RegisterBenchmark((p + "memcpy_rows").c_str(), Memcpy, scene);
        if (scene == 0) {
            for (Op op : {kBlend, kAddAlpha})
                for (int kind = kRandom; kind <= kDisc; ++kind)
                    benchmark::RegisterBenchmark(
                        (p + kOpNames[op] + "/" + kSpriteNames[kind] + "/simd" + kBesideSuffix).c_str(), BesideMemcpy, op,
                        static_cast<Sprite>(kind));
        }
        for (int m = kSdlNone; m <= kSdlAdd; ++m)
            for (int kind = kRandom; kind <= (m == kSdlNone ? kRandom : kDisc); ++kind)
                benchmark::RegisterBenchmark(
                    (p + "SDL/" + kSdlNames[m] + (m == kSdlNone ? "" : std::string("/") + kSpriteNames[kind])).c_str(),
                    Sdl, static_cast<SdlMode>(m), scene, static_cast<Sprite>(kind));
        for (int m = kPixSrc; m <= kPixAddMask; ++m) {
            const bool per = PerSprite(static_cast<PixOp>(m));
            for (int kind = kRandom; kind <= (per ? kDisc : kRandom); ++kind)
                benchmark::RegisterBenchmark(
                    (p + "pixman/" + kPixNames[m] + (per ? std::string("/") + kSpriteNames[kind] : "")).c_str(),
                    Pixman, static_cast<PixOp>(m), scene, static_cast<Sprite>(kind));
        }
    }
    RegisterTextBenchmark();
    benchmark::Initialize(&argc, argv);
    // The kernel set this processor gets, in the results' context for the table.
    benchmark::AddCustomContext("span_kernels", SelectSpanKernels(SysCpuFeatures() & ~kCpuMmx).name);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter.rates, reporter.beside);
    benchmark::Shutdown();
    return 0;
}

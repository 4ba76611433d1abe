// A 2048-character paragraph of wrapped text with colour codes, drawn in software
// with a DejaVu Sans 12 px font made by qftmake (goal: under 50 microseconds). The
// software services table is installed, so every glyph goes through its DrawBitmapF
// as in the running host; one variant also formats through the table's DrawText. The
// peer composites the same glyph images at the same places with pixman (the draws ours
// made, recorded once), so it does the blending without the layout.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/host.h"
#include "core/services.h"
#include "gfx/font.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "sys/cpu.h"

namespace {

// The paragraph, its font and its target, set up as the host draws text.
struct TextScene {
    Font font;
    std::string text;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(640u * 480u, 0xFF000000u);
    Bitmap target{};
    const char* error = nullptr;

    TextScene() {
        FILE* f = std::fopen(QUOLA_BENCH_FONT, "rb");
        if (!f) {
            error = "bench font missing";
            return;
        }
        std::vector<uint8_t> bytes(1 << 20);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
        const char* reason = "";
        if (!ParseFontFile(font, bytes.data(), bytes.size(), &reason)) {
            error = reason;
            return;
        }
        const char* words[] = {"quick", "|FF8040brown|FFFFFF", "fox", "jumps", "over", "the", "|40C0FFlazy|FFFFFF", "dog"};
        for (int i = 0; text.size() < 2040; ++i) text += std::string(words[i % 8]) + (i % 23 == 22 ? "\n" : " ");
        text.resize(2047);
        target.width = 640;
        target.height = 480;
        target.pixels = pixels.data();
    }
    ~TextScene() { FreeFontGlyphs(font); }

    void Install(uint32_t features) {
        BuildCoreInterface();  // the software drawing entries included
        InitSpanTableWithFeatures(features);
        gfx.render_target = &target;
        SetBlendMode(2, 4);
        SetAlpha(1.0f);
        SetTextLayout(0, 620);
    }
};

void TextParagraph(benchmark::State& state, uint32_t features, bool formatted) {
    TextScene scene;
    if (scene.error) {
        state.SkipWithError(scene.error);
        return;
    }
    scene.Install(features);
    int lines = 0;
    for (auto _ : state) {
        lines = formatted ? core_interface.DrawText(&scene.font, 10, 0, "%s", scene.text.c_str())
                          : DrawTextString(&scene.font, 10, 0, scene.text.c_str());
        benchmark::ClobberMemory();
    }
    state.counters["chars"] = static_cast<double>(scene.text.size());
    state.counters["width"] = lines;
    gfx.render_target = nullptr;
}

// The glyph draws of one paragraph, recorded from the drawing table.
struct GlyphDraw {
    Bitmap* glyph;
    int32_t x, y;
};
std::vector<GlyphDraw>* recording = nullptr;

void RecordGlyph(Bitmap* glyph, float x, float y) {
    recording->push_back({glyph, static_cast<int32_t>(x), static_cast<int32_t>(y)});
}

// The peer: the same glyph images at the same places composited by pixman (OVER of the
// premultiplied glyph, the same per-pixel alpha blend), without the layout. The draws
// are those our text drawing made, recorded once from the drawing table.
void TextParagraphPixman(benchmark::State& state) {
    TextScene scene;
    if (scene.error) {
        state.SkipWithError(scene.error);
        return;
    }
    scene.Install(SysCpuFeatures());
    std::vector<GlyphDraw> draws;
    recording = &draws;
    core_interface.DrawBitmapF = RecordGlyph;
    DrawTextString(&scene.font, 10, 0, scene.text.c_str());
    recording = nullptr;
    gfx.render_target = nullptr;
    BuildCoreInterface();

    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, 640, 480, scene.pixels.data(), 640 * 4);
    std::map<Bitmap*, std::pair<std::vector<uint32_t>, pixman_image_t*>> glyphs;
    for (const GlyphDraw& d : draws) {
        auto& g = glyphs[d.glyph];
        if (g.second != nullptr) continue;
        const Bitmap* b = d.glyph;
        g.first.resize(static_cast<size_t>(b->width) * b->height);
        for (size_t i = 0; i < g.first.size(); ++i) {  // colour bytes times alpha / 255, rounded
            const uint32_t p = b->pixels[i], a = p >> 24;
            uint32_t out = p & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) out |= ((((p >> shift) & 0xFFu) * a + 127) / 255) << shift;
            g.first[i] = out;
        }
        g.second = pixman_image_create_bits(PIXMAN_a8r8g8b8, b->width, b->height, g.first.data(), b->width * 4);
    }
    for (auto _ : state) {
        for (const GlyphDraw& d : draws)
            pixman_image_composite32(PIXMAN_OP_OVER, glyphs[d.glyph].second, nullptr, dst, 0, 0, 0, 0, d.x, d.y,
                                     d.glyph->width, d.glyph->height);
        benchmark::ClobberMemory();
    }
    state.counters["glyphs"] = static_cast<double>(draws.size());
    for (auto& [bitmap, g] : glyphs) pixman_image_unref(g.second);
    pixman_image_unref(dst);
}

}  // namespace

void RegisterTextBenchmark() {
    const uint32_t best = SysCpuFeatures();
    for (uint32_t f : {best, best & ~kCpuAvx512, best & ~(kCpuAvx512 | kCpuAvx2), uint32_t{kCpuMmx}})
        benchmark::RegisterBenchmark((std::string("text/paragraph_2048/") + SelectSpanKernels(f).name).c_str(),
                                     TextParagraph, f, false)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("text/paragraph_2048_DrawText/best", TextParagraph, best, true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("text/paragraph_2048/best", TextParagraph, best, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("text/paragraph_2048_pixman", TextParagraphPixman)->Unit(benchmark::kMicrosecond);
}

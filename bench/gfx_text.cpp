// A 2048-character paragraph of wrapped text with colour codes, drawn in software
// with a DejaVu Sans 12 px font made by qftmake (goal: under 50 microseconds). The
// software services table is installed, so every glyph goes through its DrawBitmapF
// as in the running host; one variant also formats through the table's DrawText.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/host.h"
#include "core/services.h"
#include "gfx/font.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "sys/cpu.h"

namespace {

void TextParagraph(benchmark::State& state) {
    static Font font;
    FILE* f = std::fopen(QUOLA_BENCH_FONT, "rb");
    if (!f) {
        state.SkipWithError("bench font missing");
        return;
    }
    std::vector<uint8_t> bytes(1 << 20);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    const char* reason = "";
    if (!ParseFontFile(font, bytes.data(), bytes.size(), &reason)) {
        state.SkipWithError(reason);
        return;
    }
    std::string text;
    const char* words[] = {"quick", "|FF8040brown|FFFFFF", "fox", "jumps", "over", "the", "|40C0FFlazy|FFFFFF", "dog"};
    for (int i = 0; text.size() < 2040; ++i) text += std::string(words[i % 8]) + (i % 23 == 22 ? "\n" : " ");
    text.resize(2047);
    std::vector<uint32_t> pixels(640u * 480u, 0xFF000000u);
    Bitmap target{};
    target.width = 640;
    target.height = 480;
    target.pixels = pixels.data();
    BuildCoreInterface();  // the software drawing entries included
    InitSpanTableWithFeatures(static_cast<uint32_t>(state.range(0)));
    gfx.render_target = &target;
    SetBlendMode(2, 4);
    SetAlpha(1.0f);
    SetTextLayout(0, 620);
    const bool formatted = state.range(1) != 0;
    int lines = 0;
    for (auto _ : state) {
        lines = formatted ? core_interface.DrawText(&font, 10, 0, "%s", text.c_str())
                          : DrawTextString(&font, 10, 0, text.c_str());
        benchmark::ClobberMemory();
    }
    state.counters["chars"] = static_cast<double>(text.size());
    state.counters["width"] = lines;
    gfx.render_target = nullptr;
    FreeFontGlyphs(font);
}

}  // namespace

void RegisterTextBenchmark() {
    const uint32_t best = SysCpuFeatures();
    for (uint32_t f : {best, best & ~kCpuAvx512, best & ~(kCpuAvx512 | kCpuAvx2), uint32_t{kCpuMmx}})
        benchmark::RegisterBenchmark(
            (std::string("text/paragraph_2048/") + SelectSpanKernels(f).name).c_str(), TextParagraph)
            ->Args({static_cast<int64_t>(f), 0})->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(
        (std::string("text/paragraph_2048_DrawText/") + SelectSpanKernels(best).name).c_str(), TextParagraph)
        ->Args({static_cast<int64_t>(best), 1})->Unit(benchmark::kMicrosecond);
}

// The frame-time graph: a ring of the last 120 frames' times measured in RunFrame,
// drawn as stacked columns (Frame green, presentation blue, wait grey) over a line at
// the module's frame period, with the averages and the largest frame in milliseconds
// beside it, or above it where the game is too narrow for them.
#include "video/frame_graph.h"

#include <cstdio>

#include "base/cache_area.h"
#include "base/host.h"
#include "sys/clock.h"

namespace {

constexpr int32_t kColumnWidth = 2;
constexpr int32_t kGraphHeight = 64;
constexpr float kPixelsPerMs = 2.0f;  // 32 ms fill the graph

struct FrameGraphState {
    FrameGraphSample samples[kFrameGraphFrames];
    int next = 0;       // where the next sample goes
    int count = 0;
    uint64_t start_us = 0, module_done_us = 0, presented_us = 0;
    FrameGraphSample current;
};
FrameGraphState graph;

float Ms(uint64_t from, uint64_t to) { return to > from ? static_cast<float>(to - from) / 1000.0f : 0.0f; }

// One stacked part of a column, from base upward; returns the new base.
int32_t Bar(const CoreInterface& t, int32_t x, int32_t base, float ms) {
    int32_t h = static_cast<int32_t>(ms * kPixelsPerMs + 0.5f);
    if (h > base - (host.params.height - kGraphHeight)) h = base - (host.params.height - kGraphHeight);
    if (h <= 0) return base;
    t.FillRect(x, base - h, kColumnWidth, h);
    return base - h;
}

// Where the two lines of figures go: right of the graph where they fit the game's width,
// else above the graph from the left edge (a 320-pixel game has no room beside it).
struct FigurePlace {
    int32_t x, y, backdrop_w;
};

FigurePlace PlaceFigures(const CoreInterface& t, Font* font, const char* average, const char* slowest, int32_t graph_w,
                         int32_t bottom) {
    int32_t text_w = 0;
    if (t.MeasureText) {
        const int32_t a = t.MeasureText(font, "%s", average), b = t.MeasureText(font, "%s", slowest);
        text_w = (a > b ? a : b) + 8;
    }
    const int32_t lines = 2 * font->line_spacing;
    if (graph_w + text_w <= host.params.width) return FigurePlace{graph_w, bottom - lines, host.params.width - graph_w};
    return FigurePlace{0, bottom - kGraphHeight - lines, text_w < host.params.width ? text_w : host.params.width};
}

}  // namespace

void FrameGraphFrameStart() {
    const uint64_t now = SysMicroseconds();
    graph.current = FrameGraphSample{};
    graph.current.wait_ms = graph.presented_us ? Ms(graph.presented_us, now) : 0.0f;
    graph.start_us = now;
}

void FrameGraphModuleDone() {
    graph.module_done_us = SysMicroseconds();
    graph.current.frame_ms = Ms(graph.start_us, graph.module_done_us);
}

void FrameGraphPresented() {
    graph.presented_us = SysMicroseconds();
    graph.current.present_ms = Ms(graph.module_done_us, graph.presented_us);
    graph.samples[graph.next] = graph.current;
    graph.next = (graph.next + 1) % kFrameGraphFrames;
    if (graph.count < kFrameGraphFrames) ++graph.count;
}

int FrameGraphCount() { return graph.count; }

const FrameGraphSample& FrameGraphSampleAt(int i) {
    const int oldest = graph.count < kFrameGraphFrames ? 0 : graph.next;
    return graph.samples[(oldest + i) % kFrameGraphFrames];
}

void DrawFrameGraph() {
    const CoreInterface& t = core_interface;
    if (!t.SetColor || !t.SetAlpha || !t.SetTextLayout || !t.SetBlendMode || !t.FillRect || !t.DrawText) return;
    const int32_t width = kFrameGraphFrames * kColumnWidth;
    const int32_t bottom = host.params.height;
    t.SetTextLayout(0, 0);
    t.SetBlendMode(2, 4);
    t.SetAlpha(0.6f);
    t.SetColor(0.0f, 0.0f, 0.0f);
    t.FillRect(0, bottom - kGraphHeight, width, kGraphHeight);
    t.SetAlpha(1.0f);
    t.SetBlendMode(1, 0);
    FrameGraphSample sum, most;
    for (int i = 0; i < graph.count; ++i) {
        const FrameGraphSample& s = FrameGraphSampleAt(i);
        const int32_t x = i * kColumnWidth;
        int32_t base = bottom;
        t.SetColor(0.2f, 0.9f, 0.3f);
        base = Bar(t, x, base, s.frame_ms);
        t.SetColor(0.3f, 0.5f, 1.0f);
        base = Bar(t, x, base, s.present_ms);
        t.SetColor(0.55f, 0.55f, 0.55f);
        Bar(t, x, base, s.wait_ms);
        sum.frame_ms += s.frame_ms;
        sum.present_ms += s.present_ms;
        sum.wait_ms += s.wait_ms;
        if (s.frame_ms + s.present_ms > most.frame_ms + most.present_ms) most = s;
    }
    // The module's period.
    const float period = host.prog ? static_cast<float>(host.prog->params.frame_period_ms) : 0.0f;
    const int32_t period_y = bottom - static_cast<int32_t>(period * kPixelsPerMs + 0.5f);
    if (period > 0.0f && period_y > bottom - kGraphHeight) {
        t.SetColor(1.0f, 0.3f, 0.3f);
        t.FillRect(0, period_y, width, 1);
    }
    Font* font = &cache_area.fonts[0];
    if (font->line_spacing <= 0 || graph.count == 0) return;
    const float n = static_cast<float>(graph.count);
    char average[96], slowest[64];
    std::snprintf(average, sizeof average, "frame %.2f  present %.2f  wait %.2f ms", static_cast<double>(sum.frame_ms / n),
                  static_cast<double>(sum.present_ms / n), static_cast<double>(sum.wait_ms / n));
    std::snprintf(slowest, sizeof slowest, "slowest frame %.2f + %.2f ms", static_cast<double>(most.frame_ms),
                  static_cast<double>(most.present_ms));
    const FigurePlace at = PlaceFigures(t, font, average, slowest, width, bottom);
    t.SetBlendMode(2, 4);
    t.SetAlpha(0.6f);
    t.SetColor(0.0f, 0.0f, 0.0f);
    t.FillRect(at.x, at.y, at.backdrop_w, 2 * font->line_spacing);
    t.SetAlpha(1.0f);
    t.SetColor(1.0f, 1.0f, 1.0f);
    t.DrawText(font, at.x + 4, at.y, "%s", average);
    t.DrawText(font, at.x + 4, at.y + font->line_spacing, "%s", slowest);
}

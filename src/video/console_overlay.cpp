// The on-screen console: a translucent panel over about the top two thirds of the
// frame with the newest log lines at its bottom, the input line with its blinking
// cursor under it; drawn with the table's own drawing entries and font 0.
#include <cmath>

#include "base/cache_area.h"
#include "base/host.h"
#include "base/log.h"
#include "input/window_proc.h"
#include "video/video_services.h"
#include "video/video_state.h"

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;
}  // namespace

void DrawConsole() {
    const CoreInterface& t = core_interface;
    if (!t.SetColor || !t.SetAlpha || !t.SetTextLayout || !t.SetBlendMode || !t.FillRect || !t.DrawText) return;
    // Deliberate: docs/deliberate-behaviours.md#console-font-0
    Font* font = &cache_area.fonts[0];
    const int32_t ls = font->line_spacing, fh = font->height;
    if (ls <= 0) return;  // no font loaded
    const int32_t w = host.params.width, h = host.params.height;
    const int32_t k = ((2 * h) / 3) / ls;
    const int32_t a = k * ls + 4;  // y of the newest history line
    if (console.console_scroll > 0) console.console_scroll = 0;
    if (console.console_scroll < -512) console.console_scroll = -511;

    t.SetTextLayout(0, 0);
    t.SetAlpha(0.65f);
    t.SetBlendMode(2, 4);
    t.SetColor(0.2f, 0.3f, 0.5f);
    t.FillRect(0, 0, w, ls + a + 4);
    t.SetColor(0.4f, 0.5f, 0.9f);
    t.FillRect(0, ls + a + 4, w, 1);
    t.SetColor(0.12f, 0.23f, 0.4f);
    t.FillRect(0, ls + a + 5, w, fh + 1);
    t.FillRect(0, ls + a + 5, w, fh + 1);  // twice: darker
    t.SetAlpha(1.0f);
    t.SetColor(1.0f, 1.0f, 1.0f);
    t.FillRect(0, fh + ls + a + 6, w, 2);
    t.SetAlpha(1.0f);
    t.SetBlendMode(2, 4);
    const int32_t text_width = t.DrawText(font, 8, ls + a + 6, "> %s", console.console_input);

    // The cursor blinks; its dark half passes faster.
    const float frame_seconds = host.frame_time;
    video.cursor_phase += frame_seconds * 4.0f;
    if (video.cursor_phase > kTwoPi) video.cursor_phase -= kTwoPi;
    t.SetColor(1.0f, 1.0f, 1.0f);
    float s = std::sin(video.cursor_phase);
    if (s < 0.0f) {
        s = 0.0f;
        video.cursor_phase += 2.0f * frame_seconds;
    }
    t.SetAlpha(s);
    t.FillRect(8 + text_width, ls + a + 6, 1, fh);
    t.SetAlpha(1.0f);

    // History upward from the last completed line; the index wraps around the ring.
    int32_t i = ConsoleCurrentLine() - 1 + console.console_scroll;
    for (int32_t y = a; y >= 4; y -= ls, --i) {
        i = ((i % kConsoleLines) + kConsoleLines) % kConsoleLines;
        t.DrawText(font, 8, y, "%s", ConsoleRingLine(i));
    }
}

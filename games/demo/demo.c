/* The Quola demo game. It counts frames, shows what the engine offers as each
   part arrives, and quits on Escape (or after QUOLA_DEMO_SECONDS when set, which
   the headless run uses). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quola/quola.h"

#define VK_ESCAPE 0x1B

static ProgInterface prog;
static struct {
    unsigned frames;
    float seconds;
    float run_for;     /* 0: until Escape */
    Font* font;
} demo;

static CoreInterface* Core(void) { return prog.core; }

static uint8_t Init(void) {
    const char* limit = getenv("QUOLA_DEMO_SECONDS");
    demo.run_for = limit ? (float)atof(limit) : 0.0f;
    Core()->Log("demo: hello from the demo game\n");
    Core()->SetResourceBase(0, "data");
    demo.font = Core()->LoadFont("fonts/demo.qft");
    return 1;
}

static void Shutdown(void) {
    Core()->Log("demo: %u frames in %.2f s\n", demo.frames, (double)demo.seconds);
}

static void Frame(float seconds) {
    ++demo.frames;
    demo.seconds += seconds;
    Core()->SetColor(0.1f, 0.1f, 0.2f);
    Core()->FillRect(0, 0, prog.params.width, prog.params.height);
    Core()->SetColor(1.0f, 0.8f, 0.2f);
    Core()->FillRect(20 + (int32_t)(demo.frames % 200), 40, 32, 32);
    if (demo.font) Core()->DrawText(demo.font, 20, 20, "Quola demo - frame %u", demo.frames);
    if (Core()->ReadKey(VK_ESCAPE) & 1) Core()->Quit();
    if (demo.run_for > 0.0f && demo.seconds >= demo.run_for) Core()->Quit();
}

static int32_t Event(ProgEvent e) {
    if (e.type == QUO_EV_KEY_DOWN && e.param == VK_ESCAPE) Core()->Quit();
    return 1;
}

__attribute__((visibility("default"))) ProgInterface* QP_GetInterface(void) {
    memset(&prog, 0, sizeof prog);
    snprintf(prog.name, sizeof prog.name, "%s", "Quola Demo");
    prog.version = 0.1f;
    prog.params.width = 640;
    prog.params.height = 480;
    prog.params.bpp = 32;
    prog.params.windowed = 1;
    prog.params.audio_rate = 44100;
    prog.params.audio_channels = 32;
    prog.params.frame_period_ms = 16;
    prog.params.single_instance = 1;
    prog.Init = Init;
    prog.Shutdown = Shutdown;
    prog.Frame = Frame;
    prog.Event = Event;
    return &prog;
}

/* A game module built against the installed SDK with the package's helpers: its
   colour comes from data/colour.txt in the pak that quola_add_pak builds, Space
   swaps red and blue, and quola_add_golden_test checks two of its frames.
   CONSUMER_QUIT_AFTER=N makes it quit after N frames (the bundle test's player). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <quola/quola.h>

static ProgInterface prog;
static int red = 255, green = 0, blue = 255; /* magenta: the pak was not read */

static uint8_t Init(void) {
    char text[64] = {0};
    int32_t size = 0;
    FILE* f;
    prog.core->SetResourceBase(0, "data");
    f = prog.core->OpenFile("colour.txt", "rb", &size);
    if (f) {
        if (size > 0 && size < (int32_t)sizeof text) prog.core->ReadBlock(text, size, f);
        prog.core->CloseFile(f);
        sscanf(text, "%d %d %d", &red, &green, &blue);
    }
    return 1;
}

static void Shutdown(void) {}

static int frames;

static void Frame(float seconds) {
    const char* quit_after = getenv("CONSUMER_QUIT_AFTER");
    (void)seconds;
    if (quit_after && ++frames >= atoi(quit_after)) prog.core->Quit();
    if (prog.core->ReadKey(0x20) & 1) {
        const int t = red;
        red = blue;
        blue = t;
    }
    prog.core->SetColor(0.0f, 0.0f, 0.0f);
    prog.core->FillRect(0, 0, 32, 24);
    prog.core->SetColor(red / 255.0f, green / 255.0f, blue / 255.0f);
    prog.core->FillRect(4, 4, 16, 8);
}

QUOLA_EXPORT ProgInterface* QP_GetInterface(void) {
    memset(&prog, 0, sizeof prog);
    snprintf(prog.name, sizeof prog.name, "%s", "Package Consumer");
    prog.params.width = 32;
    prog.params.height = 24;
    prog.params.bpp = 32;
    prog.params.windowed = 1;
    prog.params.audio_rate = 44100;
    prog.params.audio_channels = 8;
    prog.params.frame_period_ms = 16;
    prog.Init = Init;
    prog.Shutdown = Shutdown;
    prog.Frame = Frame;
    return &prog;
}

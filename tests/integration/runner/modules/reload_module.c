/* The module of the hot reload test, built twice: GENERATION 1 and 2. It counts its
   frames, hands the count to its next build (QP_SaveState / QP_RestoreState) and keeps
   a bitmap pointer across the reload to show that host records stay. It writes to
   "module_out.txt": "gen G init restored N" (N -1 when nothing came), every tenth
   frame "gen G frame N", and "gen G shutdown at N". Generation 2 quits 20 frames after
   its Init. With a "pic.png" in the folder it loads it once and writes every tenth
   frame "gen G pic W x H" as W * 100 + H (asset reload keeps the record); with a
   "data.pak" it takes pic.png from that pak (resource base "data"). Built with
   NO_FRAME its record has no Frame callback (a build the host must refuse). */
#include <stdio.h>
#include <string.h>

#include "quola/quola.h"

#ifndef GENERATION
#define GENERATION 1
#endif

/* Generation 2 carries 8 KiB more code, laid out differently from generation 1's: a
   host that ran generation 1 from the very file that generation 2 overwrites would run
   the wrong bytes. */
#if GENERATION == 2
__attribute__((used)) static void Padding(void) { __asm__ volatile(".fill 8192, 1, 0x90"); }
#endif

static ProgInterface prog;
static int frames;
static int restored = -1;
static int frames_since_init;
static Bitmap* marker;
static Bitmap* pic;

struct HandOver {
    int32_t frames;
    Bitmap* marker;
};

static void Out(const char* format, int a) {
    FILE* f = fopen("module_out.txt", "a");
    if (!f) return;
    fprintf(f, "gen %d ", GENERATION);
    fprintf(f, format, a);
    fputc('\n', f);
    fclose(f);
}

__attribute__((visibility("default"))) int32_t QP_SaveState(void* buffer, int32_t capacity) {
    struct HandOver h;
    if (capacity < (int32_t)sizeof h) return -1;
    h.frames = frames;
    h.marker = marker;
    memcpy(buffer, &h, sizeof h);
    return (int32_t)sizeof h;
}

__attribute__((visibility("default"))) void QP_RestoreState(const void* data, int32_t size) {
    struct HandOver h;
    if (size != (int32_t)sizeof h) return;
    memcpy(&h, data, sizeof h);
    frames = h.frames;
    restored = h.frames;
    marker = h.marker;
}

static uint8_t Init(void) {
    Bitmap* again = prog.core->CreateBitmap("marker", 4, 4, 0);
    if (marker && again != marker) Out("marker moved %d", 0);
    marker = again;
    {
        FILE* f = fopen("pic.png", "rb");
        FILE* pak = fopen("data.pak", "rb");
        if (pak) prog.core->SetResourceBase(0, "data"); /* pic.png is then data/pic.png of the pak */
        if (f || pak) pic = prog.core->LoadBitmap("pic.png");
        if (f) fclose(f);
        if (pak) fclose(pak);
    }
    Out("init restored %d", restored);
    return 1;
}

static void Shutdown(void) { Out("shutdown at %d", frames); }

static void Frame(float seconds) {
    (void)seconds;
    ++frames;
    ++frames_since_init;
    if (frames % 10 == 0) Out("frame %d", frames);
    if (frames % 10 == 0 && pic) Out("pic %d", pic->width * 100 + pic->height);
    if (GENERATION == 2 && frames_since_init >= 20) prog.core->Quit();
}

__attribute__((visibility("default"))) ProgInterface* QP_GetInterface(void) {
    memset(&prog, 0, sizeof prog);
    snprintf(prog.name, sizeof prog.name, "%s", "Reload Test Module");
    prog.version = (float)GENERATION;
    prog.params.width = 64;
    prog.params.height = 48;
    prog.params.bpp = 32;
    prog.params.windowed = 1;
    prog.params.audio_rate = 44100;
    prog.params.audio_channels = 8;
    prog.params.frame_period_ms = 10;
    prog.Init = Init;
    prog.Shutdown = Shutdown;
#ifdef NO_FRAME
    prog.Frame = NULL;
    (void)Frame;
#else
    prog.Frame = Frame;
#endif
    return &prog;
}

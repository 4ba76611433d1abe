/* The module of the hot reload test, built twice: GENERATION 1 and 2. It counts its
   frames, hands the count to its next build (QP_SaveState / QP_RestoreState) and keeps
   a bitmap pointer across the reload to show that host records stay. It writes to
   "module_out.txt": "gen G init restored N" (N -1 when nothing came), every tenth
   frame "gen G frame N", and "gen G shutdown at N". Generation 2 quits 20 frames after
   its Init. With a "pic.png" in the folder it loads it once and writes every tenth
   frame "gen G pic W x H" as W * 100 + H (asset reload keeps the record); with a
   "data.pak" it takes pic.png from that pak (resource base "data"). Built with
   NO_FRAME its record has no Frame callback (a build the host must refuse).
   With a "hooks.txt" in the folder, generation 1 installs its own functions where the
   host keeps them (the mixer's log function, the codec's message function, an entry of
   the services, mixer and codec tables) and generation 2 calls through each in its
   Init. Generation 4 reads one word from "gen4.txt": "get", "restore" or "init" make it
   fault in QP_GetInterface, QP_RestoreState or Init, "refuse" makes its Init return
   false. With a "pads.txt" in the folder each generation asks for the Gamepad table in
   its Init and writes "gen G pad S connected" for every connect event it gets. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "quola/quola.h"
#include "support/test_module.h"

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

static int Exists(const char* name) {
    FILE* f = fopen(name, "rb");
    if (f) fclose(f);
    return f != NULL;
}

/* Generation 4's word from gen4.txt. */
static int Gen4Is(const char* word) {
    char text[16] = "";
    FILE* f = GENERATION == 4 ? fopen("gen4.txt", "rb") : NULL;
    if (!f) return 0;
    if (fscanf(f, "%15s", text) != 1) text[0] = 0;
    fclose(f);
    return strcmp(text, word) == 0;
}

static void CrashIf(const char* where) {
    if (Gen4Is(where)) *(volatile int*)(uintptr_t)8 = 1;
}

/* Generation 1's functions, put where the host keeps them. */
static void ModuleMixerLog(const char* text) { (void)text; }
static void ModuleCodecMessage(const char* text) { (void)text; }
static float ModuleGetFps(void) { return 1.0f; }
static float ModuleGetMasterVolume(void) { return 0.5f; }
static uint8_t (*codec_decode_memory)(PictureCodecImage*, const char*, const void*, int32_t);
static uint8_t ModuleDecodeMemory(PictureCodecImage* image, const char* path, const void* data, int32_t length) {
    return codec_decode_memory(image, path, data, length);
}

static void Hooks(void) {
    MixrInterface* mixer = (MixrInterface*)prog.core->GetInterface("MIXR", "GetInterface");
    PictureCodecInterface* codec = (PictureCodecInterface*)prog.core->GetInterface("PictureCodec", "GetInterface");
    if (GENERATION == 1) {
        mixer->MIXR_SetLogFunction(ModuleMixerLog);
        mixer->MIXR_GetMasterVolume = ModuleGetMasterVolume;
        codec->SetMessageFunction(ModuleCodecMessage);
        codec_decode_memory = codec->DecodeMemory;
        codec->DecodeMemory = ModuleDecodeMemory;
        prog.core->GetFps = ModuleGetFps;
        Out("hooks installed %d", 4);
        return;
    }
    /* Each call reaches what the host holds now: a function of generation 1 would be
       unmapped code. A picture that does not decode has the codec say why. */
    Out("volume %d", (int)(mixer->MIXR_GetMasterVolume() * 100.0f));
    Out("fps is the host's %d", prog.core->GetFps() != 1.0f);
    Bitmap* bad = prog.core->LoadBitmap("bad.png");
    Out("bad picture %d", bad ? bad->width : -1);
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
    CrashIf("restore");
    if (size != (int32_t)sizeof h) return;
    memcpy(&h, data, sizeof h);
    frames = h.frames;
    restored = h.frames;
    marker = h.marker;
}

static uint8_t Init(void) {
    CrashIf("init");
    if (Gen4Is("refuse")) {
        Out("init refuses %d", 0);
        return 0;
    }
    if (Exists("hooks.txt")) Hooks();
    if (Exists("pads.txt")) prog.core->GetInterface("Gamepad", "GetInterface");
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

static int32_t Event(ProgEvent e) {
    if (e.type == QUO_EV_GAMEPAD_CONNECTED) Out("pad %d connected", (int)e.param);
    return 0;
}

static void Frame(float seconds) {
    (void)seconds;
    ++frames;
    ++frames_since_init;
    if (frames % 10 == 0) Out("frame %d", frames);
    if (frames % 10 == 0 && pic) Out("pic %d", pic->width * 100 + pic->height);
    if (GENERATION == 2 && frames_since_init >= 20) prog.core->Quit();
}

__attribute__((visibility("default"))) ProgInterface* QP_GetInterface(void) {
    CrashIf("get");
    FillTestModuleRecord(&prog, "Reload Test Module", Init, Shutdown, Frame, Event);
#ifdef NO_FRAME
    prog.Frame = NULL;
#endif
    prog.version = (float)GENERATION;
    prog.params.width = 64;
    prog.params.height = 48;
    prog.params.audio_channels = 8;
    return &prog;
}

/* The game module of quola-run's own tests. Every frame it draws a 64 x 48 pattern
   that depends on the frame number (pixel x, y of frame n is red 4x, green 5y, blue n
   mod 256), plays "tone.wav" looped when the folder has one, and writes to
   "module_out.txt" every event it receives and every key it sees pressed in Frame,
   tagged with the number of the Frame call it precedes or is in.
   "module.ini" may hold "quit_at N" (Quit in frame N), "hang_at N" (never return
   from frame N), "crash_at N" (a fault in frame N), "init_result 0" and "report_elapsed 1"
   (each Frame writes the milliseconds it was handed). */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "quola/quola.h"
#include "support/test_module.h"

#define W 64
#define H 48

static ProgInterface prog;
static Bitmap* pattern;
static int frames;
static int quit_at;
static int hang_at;
static int crash_at;
static int init_result = 1;
static int report_elapsed;

static void Out(const char* format, int a, int b, int c, int d) {
    FILE* f = fopen("module_out.txt", "a");
    if (!f) return;
    fprintf(f, format, a, b, c, d);
    fputc('\n', f);
    fclose(f);
}

static uint8_t Init(void) {
    FILE* tone;
    pattern = prog.core->CreateBitmap("pattern", W, H, 0);
    tone = fopen("tone.wav", "rb");
    if (tone) {
        SoundEntry* entry;
        uint32_t id;
        fclose(tone);
        entry = prog.core->RegisterSound("tone.wav");
        id = prog.core->PlaySound(entry, 1.0f, 0.0f);
        if (id != 0 && id != 0xFFFFFFFFu) prog.core->SetSoundLoop(id, 1);
        Out("init: tone %d", id != 0 && id != 0xFFFFFFFFu, 0, 0, 0);
    }
    Out("init: %d", init_result, 0, 0, 0);
    return (uint8_t)init_result;
}

static void Shutdown(void) { Out("shutdown after %d frames", frames, 0, 0, 0); }

static void Frame(float seconds) {
    int x, y, k;
    ++frames;
    if (report_elapsed) Out("frame %d: elapsed %d ms", frames, (int)(seconds * 1000.0f + 0.5f), 0, 0);
    for (k = 'A'; k <= 'Z'; ++k)
        if (prog.core->ReadKey(k) & 1) Out("frame %d: polled %d down", frames, k, 0, 0);
    if (pattern && pattern->pixels) {
        for (y = 0; y < H; ++y)
            for (x = 0; x < W; ++x)
                pattern->pixels[y * W + x] = 0xFF000000u | ((uint32_t)(x * 4 & 0xFF) << 16) |
                                             ((uint32_t)(y * 5 & 0xFF) << 8) | (uint32_t)(frames & 0xFF);
        prog.core->UploadBitmap(pattern);
        prog.core->SetAlpha(1.0f);
        prog.core->SetBlendMode(1, 0); /* plain copy */
        prog.core->DrawBitmap(pattern, 0, 0);
    }
    if (quit_at > 0 && frames >= quit_at) prog.core->Quit();
    if (crash_at > 0 && frames == crash_at) *(volatile int*)(uintptr_t)8 = 1;
    if (hang_at > 0 && frames >= hang_at) {
        Out("frame %d: hanging", frames, 0, 0, 0);
        for (;;) usleep(100000);
    }
}

static int32_t Event(ProgEvent e) {
    const int next = frames + 1; /* the Frame call this event precedes */
    switch (e.type) {
    case QUO_EV_KEY_DOWN: Out("frame %d: key_down %d", next, (int)e.param, 0, 0); break;
    case QUO_EV_KEY_UP: Out("frame %d: key_up %d", next, (int)e.param, 0, 0); break;
    case QUO_EV_CHAR: Out("frame %d: char %d", next, (int)e.param, 0, 0); break;
    case QUO_EV_POINTER_MOVE: Out("frame %d: move %d %d", next, e.x, e.y, 0); break;
    case QUO_EV_BUTTON_DOWN: Out("frame %d: button_down %d at %d %d", next, e.code, e.x, e.y); break;
    case QUO_EV_BUTTON_UP: Out("frame %d: button_up %d at %d %d", next, e.code, e.x, e.y); break;
    case QUO_EV_WHEEL: Out("frame %d: wheel %d at %d %d", next, e.code, e.x, e.y); break;
    default: break;
    }
    return 1;
}

static void ReadSettings(void) {
    FILE* f = fopen("module.ini", "r");
    char key[64];
    int value;
    if (!f) return;
    while (fscanf(f, "%63s %d", key, &value) == 2) {
        if (!strcmp(key, "quit_at")) quit_at = value;
        else if (!strcmp(key, "init_result")) init_result = value;
        else if (!strcmp(key, "hang_at")) hang_at = value;
        else if (!strcmp(key, "crash_at")) crash_at = value;
        else if (!strcmp(key, "report_elapsed")) report_elapsed = value;
    }
    fclose(f);
}

QUOLA_EXPORT ProgInterface* QP_GetInterface(void) {
    FillTestModuleRecord(&prog, "Quola Runner Test Module", Init, Shutdown, Frame, Event);
    prog.params.width = W;
    prog.params.height = H;
    prog.params.audio_channels = 16; /* the last 8 channels are stereo: mono sounds need more */
    ReadSettings();
    return &prog;
}

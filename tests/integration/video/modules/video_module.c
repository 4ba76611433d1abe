/* The game module of the window and video integration tests. It reads "module.ini"
   (key value lines), draws a known pattern into the frame buffer every frame, writes
   every event, key read and video switch it sees to "events.txt" as it happens, and
   "ready.txt" a few frames after start and after each switch. The test steers it with
   files: "switch.now" flips between window and full screen (ReInitVideo), "quit.now"
   quits, "place.now" places the pointer at game pixel (37, 21); max_frames is a safety net. With "quads 1" it draws four solid quadrants
   through the drawing services instead (so OpenGL shows them too). */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "quola/quola.h"
#include "support/test_module.h"
#include "video_pattern.h"

static ProgInterface prog;
static FILE* out;
static int frames;
static int max_frames = 1500;
static int ready_at = 5;
static int switches;
static int ready_frame = -1; /* frame at which ready.txt is written next (-1: none due) */
static int pending_keys[16];
static int pending_count;
static int quads;          /* draw four solid quadrants through the drawing services (both back-ends) */
static int reinit_in_init; /* 1 + the windowed flag to set with ReInitVideo in Init (0: none) */

static void Out(const char* format, ...) {
    va_list args;
    if (!out) return;
    va_start(args, format);
    vfprintf(out, format, args);
    va_end(args);
    fflush(out);
}

static int Exists(const char* name) {
    FILE* f = fopen(name, "r");
    if (!f) return 0;
    fclose(f);
    return 1;
}

/* Top left red, top right green, bottom left blue, bottom right white. */
static void DrawQuadrants(void) {
    const int32_t w = prog.params.width, h = prog.params.height;
    prog.core->SetBlendMode(1, 0);
    prog.core->SetAlpha(1.0f);
    prog.core->SetColor(1.0f, 0.0f, 0.0f);
    prog.core->FillRect(0, 0, w / 2, h / 2);
    prog.core->SetColor(0.0f, 1.0f, 0.0f);
    prog.core->FillRect(w / 2, 0, w - w / 2, h / 2);
    prog.core->SetColor(0.0f, 0.0f, 1.0f);
    prog.core->FillRect(0, h / 2, w / 2, h - h / 2);
    prog.core->SetColor(1.0f, 1.0f, 1.0f);
    prog.core->FillRect(w / 2, h / 2, w - w / 2, h - h / 2);
}

static void Draw(void) {
    Bitmap* fb = prog.core->FindBitmap("QUO_FRAME_BUFFER");
    int32_t x, y;
    if (quads) {
        DrawQuadrants();
        return;
    }
    if (!fb || !fb->pixels) return;
    for (y = 0; y < fb->height; ++y)
        for (x = 0; x < fb->width; ++x) fb->pixels[y * fb->width + x] = VideoPatternPixel(x, y);
}

static void WriteReady(void) {
    FILE* f = fopen("ready.tmp", "w");
    if (!f) return;
    fprintf(f, "switches %d frames %d width %d height %d bpp %d windowed %d gl_active %d pid %d\n", switches, frames,
            prog.params.width, prog.params.height, prog.params.bpp, prog.params.windowed, prog.params.gl_active,
            (int)getpid());
    fclose(f);
    rename("ready.tmp", "ready.txt"); /* whole or not at all */
}

static void SwitchVideo(void) {
    uint8_t ok;
    prog.params.windowed = (uint8_t)(prog.params.windowed ? 0 : 1);
    Out("reinit_call windowed=%d frames=%d\n", prog.params.windowed, frames);
    ok = prog.core->ReInitVideo();
    ++switches;
    Out("reinit_result %d frames=%d bpp=%d\n", ok, frames, prog.params.bpp);
    ready_frame = frames + 3;
}

static uint8_t Init(void) {
    out = fopen("events.txt", "w");
    Out("init width=%d height=%d bpp=%d windowed=%d\n", prog.params.width, prog.params.height, prog.params.bpp,
        prog.params.windowed);
    ready_frame = ready_at;
    if (reinit_in_init) {
        prog.params.windowed = (uint8_t)(reinit_in_init - 1);
        Out("init_reinit_result %d\n", prog.core->ReInitVideo());
    }
    return 1;
}

static void Shutdown(void) {
    Out("shutdown frames=%d\n", frames);
    if (out) fclose(out);
    out = NULL;
}

static void Frame(float seconds) {
    int i;
    (void)seconds;
    ++frames;
    /* Keys pressed since the last frame: read twice (fresh press, then held). */
    for (i = 0; i < pending_count; ++i) {
        const int first = prog.core->ReadKey(pending_keys[i]);
        const int second = prog.core->ReadKey(pending_keys[i]);
        Out("readkey %d %d %d\n", pending_keys[i], first, second);
    }
    pending_count = 0;
    Draw();
    if (frames == ready_frame) {
        ready_frame = -1;
        WriteReady();
    }
    if (Exists("switch.now")) {
        remove("switch.now");
        SwitchVideo();
    }
    if (Exists("place.now")) {
        /* The pointer placed at game pixel (37, 21) through the pointer codes. */
        remove("place.now");
        prog.core->SetInputState(0x1F8, 37);
        prog.core->SetInputState(0x1F9, 21);
        Out("placed frames=%d\n", frames);
    }
    if (Exists("quit.now") || frames >= max_frames) {
        if (frames >= max_frames) Out("max_frames\n");
        prog.core->Quit();
    }
}

static int32_t Event(ProgEvent e) {
    if (e.type == QUO_EV_KEY_DOWN && pending_count < 16) pending_keys[pending_count++] = (int)e.param;
    if (out) {
        fprintf(out, "event %d %ld %d %d %d frames=%d\n", e.type, (long)(e.type == QUO_EV_CONSOLE_COMMAND ? 0 : e.param),
                e.x, e.y, e.code, frames);
        fflush(out);
    }
    return 0;
}

static void ReadSettings(void) {
    FILE* f = fopen("module.ini", "r");
    char key[64];
    int value;
    if (!f) return;
    while (fscanf(f, "%63s %d", key, &value) == 2) {
        if (!strcmp(key, "width")) prog.params.width = value;
        else if (!strcmp(key, "height")) prog.params.height = value;
        else if (!strcmp(key, "windowed")) prog.params.windowed = (uint8_t)value;
        else if (!strcmp(key, "frame_period_ms")) prog.params.frame_period_ms = value;
        else if (!strcmp(key, "pause_when_inactive")) prog.params.pause_when_inactive = (uint8_t)value;
        else if (!strcmp(key, "max_frames")) max_frames = value;
        else if (!strcmp(key, "ready_at")) ready_at = value;
        else if (!strcmp(key, "use_3d")) prog.params.use_3d = (uint8_t)value;
        else if (!strcmp(key, "quads")) quads = value;
        else if (!strcmp(key, "reinit_in_init")) reinit_in_init = value;
    }
    fclose(f);
}

QUOLA_EXPORT ProgInterface* QP_GetInterface(void) {
    FillTestModuleRecord(&prog, "Quola Video Test", Init, Shutdown, Frame, Event);
    prog.params.audio_rate = 22050;
    ReadSettings();
    return &prog;
}

/* The minimal Quola game module: a window, a sprite, a sound.

   The sprite is drawn by the module itself into a bitmap from CreateBitmap; the sound
   is a short WAV that the module writes into its folder the first time it runs
   ("beep.wav"), so the example needs no asset files. The sprite bounces around the
   window and beeps at each wall; Space beeps too, Escape quits.

   Every Quola module has this skeleton: QP_GetInterface fills the ProgInterface
   record (what the game wants: video mode, sound format, frame period) and names
   four callbacks; the host then calls Init once, Frame every frame, Event for each
   event and Shutdown once after the module calls Quit. Services are reached through
   prog.core, taken from the table at every call. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "quola/quola.h"

#define WIDTH 320
#define HEIGHT 240
#define SPRITE 32
#define VK_SPACE 0x20
#define VK_ESCAPE 0x1B

static ProgInterface prog;
static Bitmap* sprite;
static SoundEntry* beep;
static int x = 40, y = 60, dx = 3, dy = 2;

static void Put16(FILE* f, unsigned v) {
    fputc((int)(v & 0xFF), f);
    fputc((int)((v >> 8) & 0xFF), f);
}

static void Put32(FILE* f, unsigned long v) {
    Put16(f, (unsigned)(v & 0xFFFF));
    Put16(f, (unsigned)((v >> 16) & 0xFFFF));
}

/* A 0.15 s, 880 Hz mono tone with a short fade, as 16-bit PCM at 22050 Hz. */
static void WriteBeep(const char* path) {
    const unsigned rate = 22050, frames = rate * 15 / 100;
    unsigned i;
    FILE* f = fopen(path, "wb");
    if (!f) return;
    fwrite("RIFF", 1, 4, f);
    Put32(f, 36 + frames * 2);
    fwrite("WAVEfmt ", 1, 8, f);
    Put32(f, 16);
    Put16(f, 1);        /* PCM */
    Put16(f, 1);        /* mono */
    Put32(f, rate);
    Put32(f, rate * 2); /* bytes per second */
    Put16(f, 2);        /* bytes per frame */
    Put16(f, 16);       /* bits */
    fwrite("data", 1, 4, f);
    Put32(f, frames * 2);
    for (i = 0; i < frames; ++i) {
        double fade = i < frames - 600 ? 1.0 : (double)(frames - i) / 600.0;
        double s = 12000.0 * fade * sin(2.0 * 3.14159265358979 * 880.0 * i / rate);
        Put16(f, (unsigned)(unsigned short)(short)s);
    }
    fclose(f);
}

/* A soft orange ball with an alpha edge, drawn pixel by pixel (0xAARRGGBB). */
static void DrawSprite(Bitmap* b) {
    int px, py;
    for (py = 0; py < SPRITE; ++py) {
        for (px = 0; px < SPRITE; ++px) {
            double cx = px - SPRITE / 2 + 0.5, cy = py - SPRITE / 2 + 0.5;
            double d = sqrt(cx * cx + cy * cy) / (SPRITE / 2);
            uint32_t a = d >= 1.0 ? 0 : d > 0.85 ? (uint32_t)(255 * (1.0 - d) / 0.15) : 255;
            uint32_t light = (uint32_t)(80 * (1.0 - d < 0 ? 0 : 1.0 - d));
            b->pixels[py * SPRITE + px] = (a << 24) | ((175 + light) << 16) | ((110 + light) << 8) | 40u;
        }
    }
    b->has_alpha = 1;
    prog.core->UploadBitmap(b); /* builds its texture under OpenGL; nothing in software mode */
}

static void Beep(void) {
    if (beep) prog.core->PlaySound(beep, 0.8f, ((float)x - WIDTH / 2) / (WIDTH / 2));
}

static uint8_t Init(void) {
    FILE* f = fopen("beep.wav", "rb");
    if (f) fclose(f);
    else WriteBeep("beep.wav");
    beep = prog.core->RegisterSound("beep.wav");
    sprite = prog.core->CreateBitmap("sprite", SPRITE, SPRITE, 0);
    if (!sprite || !sprite->pixels) {
        prog.core->Log("minimal: no sprite bitmap\n");
        return 0; /* the host shuts down without running frames */
    }
    DrawSprite(sprite);
    prog.core->Log("minimal: ready\n");
    return 1;
}

static void Frame(float seconds) {
    (void)seconds; /* motion per frame keeps the example simple and repeatable */
    x += dx;
    y += dy;
    if (x < 0 || x > WIDTH - SPRITE) {
        dx = -dx;
        x += 2 * dx;
        Beep();
    }
    if (y < 0 || y > HEIGHT - SPRITE) {
        dy = -dy;
        y += 2 * dy;
        Beep();
    }
    /* Clear the frame: a plain fill in the draw colour. */
    prog.core->SetBlendMode(1, 0);
    prog.core->SetAlpha(1.0f);
    prog.core->SetColor(0.10f, 0.12f, 0.20f);
    prog.core->FillRect(0, 0, WIDTH, HEIGHT);
    /* The sprite, blended by its own alpha. */
    prog.core->SetBlendMode(2, 4);
    prog.core->DrawBitmap(sprite, x, y);
}

static int32_t Event(ProgEvent e) {
    if (e.type == QUO_EV_KEY_DOWN && e.param == VK_ESCAPE) prog.core->Quit();
    if (e.type == QUO_EV_KEY_DOWN && e.param == VK_SPACE) Beep();
    return 0;
}

static void Shutdown(void) { prog.core->Log("minimal: bye\n"); }

QUOLA_EXPORT ProgInterface* QP_GetInterface(void) {
    memset(&prog, 0, sizeof prog);
    snprintf(prog.name, sizeof prog.name, "%s", "Quola Minimal Example");
    prog.version = 1.0f;
    prog.params.width = WIDTH;
    prog.params.height = HEIGHT;
    prog.params.bpp = 32;
    prog.params.windowed = 1;
    prog.params.audio_rate = 44100;
    prog.params.audio_channels = 16; /* the last 8 channels are stereo; mono sounds use the others */
    prog.params.frame_period_ms = 16;
    prog.Init = Init;
    prog.Shutdown = Shutdown;
    prog.Frame = Frame;
    prog.Event = Event;
    return &prog;
}

/* A game module that asks for OpenGL: it draws a bitmap, a rotated bitmap and a render
   target, reads the frame back through the system OpenGL library, restarts the video at
   a new size with ReInitVideo, draws again and quits. It writes what it saw to
   "gl_out.txt" in the current directory. */
#include <GL/gl.h>
#include <stdio.h>
#include <string.h>

#include "integration/modules/gl_lookup.h"
#include "quola/quola.h"
#include "support/test_module.h"

typedef void(APIENTRY* ReadPixelsFn)(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, GLvoid* pixels);

static ProgInterface prog;
static int frames = 0;
static int reinit_events[4];
static int reinit_count = 0;
static Bitmap* red = NULL;
static Bitmap* target = NULL;

static void Out(const char* line) {
    FILE* f = fopen("gl_out.txt", "a");
    if (!f) return;
    fputs(line, f);
    fputc('\n', f);
    fclose(f);
}

/* The pixel at (x, y) of the frame being drawn, y from the top, as 0xAARRGGBB. */
static unsigned Pixel(int x, int y) {
    static ReadPixelsFn read_pixels = NULL;
    unsigned p = 0;
    if (!read_pixels) {
        read_pixels = (ReadPixelsFn)TestGlFunction("glReadPixels");
    }
    if (read_pixels) read_pixels(x, prog.params.height - 1 - y, 1, 1, 0x80E1 /* BGRA */, 0x1401, &p);
    return p;
}

static void DrawScene(void) {
    CoreInterface* t = prog.core;
    char line[128];
    t->SetAlpha(1.0f);
    t->SetColor(0.0f, 0.0f, 1.0f);
    t->FillRect(0, 0, prog.params.width, prog.params.height);
    t->DrawBitmap(red, 10, 10);
    t->DrawBitmapRotated(red, 60.0f, 20.0f, 0.785f);
    if (target) {
        t->SetRenderTarget(target, QUO_GL_RENDER_TARGET);
        t->SetColor(0.0f, 1.0f, 0.0f);
        /* The fill covers the upper 8 of the target's 16 rows. Drawn at y 60, the samples at y 62
           and y 70 hit rows 2 and 10, so an upside-down target would show swapped colours. */
        t->FillRect(0, 0, 16, 8);
        t->SetRenderTarget(NULL, QUO_GL_RENDER_TARGET);
        t->DrawBitmap(target, 100, 60);
    }
    snprintf(line, sizeof line, "frame %d size %dx%d bitmap=%08X rotated=%08X target_top=%08X target_bottom=%08X background=%08X",
             frames, prog.params.width, prog.params.height, Pixel(12, 12), Pixel(60, 20), Pixel(105, 62), Pixel(105, 70),
             Pixel(prog.params.width - 2, prog.params.height - 2));
    Out(line);
}

static uint8_t Init(void) {
    char line[128];
    int i;
    snprintf(line, sizeof line, "init gl_active=%d use_3d=%d targets=%d", prog.params.gl_active, prog.params.use_3d,
             prog.params.render_targets_available);
    Out(line);
    red = prog.core->CreateBitmap("red", 8, 8, 0);
    if (!red) return 0;
    for (i = 0; i < 64; ++i) red->pixels[i] = 0xFFFF0000u;
    prog.core->UploadBitmap(red);
    /* Without render targets this stays NULL and DrawScene leaves that part out. */
    if (prog.params.render_targets_available) target = prog.core->CreateBitmap("target", 32, 16, QUO_GL_RENDER_TARGET);
    return 1;
}

static void Shutdown(void) {
    char line[64];
    snprintf(line, sizeof line, "shutdown reinit_events=%d first=%d second=%d", reinit_count,
             reinit_count > 0 ? reinit_events[0] : -1, reinit_count > 1 ? reinit_events[1] : -1);
    Out(line);
}

static void Frame(float seconds) {
    (void)seconds;
    ++frames;
    if (frames == 2 || frames == 4) DrawScene();
    if (frames == 3) {
        char line[64];
        /* The new size must be in the record before ReInitVideo is called; DrawScene and Pixel
           take their sizes from it as well. */
        prog.params.width = 200;
        prog.params.height = 100;
        snprintf(line, sizeof line, "reinit=%d gl_active=%d", prog.core->ReInitVideo(), prog.params.gl_active);
        Out(line);
    }
    if (frames == 5) prog.core->Quit();
}

static int32_t Event(ProgEvent e) {
    /* Only the first four restart events are stored, which keeps the index inside the array. */
    if (e.type == QUO_EV_VIDEO_REINIT && reinit_count < 4) reinit_events[reinit_count++] = (int)(e.param & 0xFF);
    return 0;
}

QUOLA_EXPORT ProgInterface* QP_GetInterface(void) {
    FillTestModuleRecord(&prog, "Quola GL Test Module", Init, Shutdown, Frame, Event);
    prog.params.audio_channels = 8;
    prog.params.use_3d = 1;
    return &prog;
}

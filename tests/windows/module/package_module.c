/* A game module that knows the SDK only from a package: it runs three frames, asks the
   host to quit, and writes what it saw to module_frames.txt at shutdown. */
#include <stdio.h>
#include <string.h>

#include <quola/quola.h>

static ProgInterface prog;
static int frames;

static uint8_t Init(void) {
    prog.core->Log("package module: init\n");
    return 1;
}

static void Shutdown(void) {
    FILE* f = fopen("module_frames.txt", "w");
    if (f) {
        fprintf(f, "frames=%d core_version=%d pointer_bytes=%d\n", frames, prog.core ? prog.core->version : -1,
                (int)sizeof(void*));
        fclose(f);
    }
}

static void Frame(float seconds) {
    (void)seconds;
    if (++frames == 3) prog.core->Quit();
}

QUOLA_EXPORT ProgInterface* QP_GetInterface(void) {
    memset(&prog, 0, sizeof prog);
    snprintf(prog.name, sizeof prog.name, "%s", "Package Module");
    prog.version = 1.0f;
    prog.params.width = 320;
    prog.params.height = 240;
    prog.params.bpp = 32;
    prog.params.windowed = 1;
    prog.params.audio_rate = 22050;
    prog.params.audio_channels = 4;
    prog.params.frame_period_ms = 10;
    prog.Init = Init;
    prog.Shutdown = Shutdown;
    prog.Frame = Frame;
    return &prog;
}

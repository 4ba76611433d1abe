/* A game module built against the installed SDK with the package's helpers: its
   colour comes from data/colour.txt in the pak that quola_add_pak builds, Space
   swaps red and blue, and quola_add_golden_test checks two of its frames.
   CONSUMER_QUIT_AFTER=N makes it quit after N frames and count its starts in
   "starts.txt" of its per-user folder (UserFiles), and it asks for the Gamepad table:
   the bundle test's player, with the kit's interfaces from the installed headers. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <quola/quola.h>

static ProgInterface prog;
static int red = 255, green = 0, blue = 255; /* magenta: the pak was not read */

/* One more start in starts.txt, replaced atomically. */
static void CountStart(void) {
    UserFilesInterface* files = (UserFilesInterface*)prog.core->GetInterface("UserFiles", "GetInterface");
    GamepadInterface* pads = (GamepadInterface*)prog.core->GetInterface("Gamepad", "GetInterface");
    char text[16] = {0};
    int starts = 0;
    if (!files || !pads) {
        prog.core->Log("consumer: the kit's interfaces are missing\n");
        return;
    }
    if (files->ReadUserFile("starts.txt", text, (int32_t)sizeof text - 1) > 0) starts = atoi(text);
    snprintf(text, sizeof text, "%d", starts + 1);
    if (files->WriteUserFile("starts.txt", text, (int32_t)strlen(text)))
        prog.core->Log("consumer: start %d, %d game controllers\n", starts + 1, (int)pads->GetGamepadCount());
}

static uint8_t Init(void) {
    char text[64] = {0};
    int32_t size = 0;
    FILE* f;
    if (getenv("CONSUMER_QUIT_AFTER")) CountStart();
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
